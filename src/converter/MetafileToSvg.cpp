// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileToSvg.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include <emf2svg.h>
extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace pellarino {

// Turns a metafile held in memory into SVG text, by libemf2svg for EMF and by libwmf for WMF. Each
// converter works on its own copy of the input, releases what the library allocated and reports
// true only for a non-empty result. The WMF path scans for the bounds, plays the records into a
// memory stream and passes the text through RepairWmfSvg, which walks it once, copying tags and
// escaping stray markup characters. EMF output is handed on as the library made it.
bool EmfToSvg(const std::string& emf, std::string& svg)
{
    // libemf2svg reads record headers past the end of its input; give it zeroed slack.
    std::string padded = emf;
    padded.append(4096, '\0');
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.svgDelimiter = true;
    char* out = nullptr;
    size_t outLength = 0;
    // The length given is the unpadded one, so the slack is never counted as input.
    const int ok = emf2svg(padded.data(), emf.size(), &out, &outLength, &options);
    if (ok && out)
        svg.assign(out, outLength);
    std::free(out);
    return ok != 0 && !svg.empty();
}

bool WmfToSvg(const std::string& wmf, std::string& svg)
{
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL, &options) != wmf_E_None)
        return false;
    // The stream reads from this buffer rather than from a copy, so it must outlive the calls on
    // api.
    std::string bytes = wmf;
    bool ok = false;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<long>(bytes.size())) == wmf_E_None) {
        wmfD_Rect bbox{};
        // The scan comes before playing because it yields the bounding box that the SVG size and
        // wmf_play need.
        if (wmf_scan(api, 0, &bbox) == wmf_E_None) {
            auto* data = WMF_SVG_GetData(api);
            data->out = wmf_stream_create(api, nullptr);
            data->Description = const_cast<char*>("Pellarino");
            data->bbox = bbox;
            unsigned int width = 0;
            unsigned int height = 0;
            wmf_display_size(api, &width, &height, 72, 72);
            data->width = width ? width : 100;
            data->height = height ? height : 100;
            const bool played = wmf_play(api, 0, &bbox) == wmf_E_None;
            char* text = nullptr;
            unsigned long length = 0;
            // Closing the stream yields the collected text, so it follows wmf_play, even a failed
            // one.
            wmf_stream_destroy(api, data->out, &text, &length);
            if (played && text) {
                svg = RepairWmfSvg(std::string(text, length));
                ok = !svg.empty();
            }
        }
    }
    wmf_api_destroy(api);
    return ok;
}

std::string RepairWmfSvg(const std::string& svg)
{
    // Inside a <text> element everything up to its end tag is the metafile's text; elsewhere a
    // '<' that cannot start a tag is text too.
    std::string body = svg;
    const auto declEnd = body.find("?>");
    if (body.rfind("<?xml", 0) == 0 && declEnd != std::string::npos)
        body.erase(0, declEnd + 2);
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>";
    out.reserve(body.size() + 64);
    auto escaped = [&](char c) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    };
    std::size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c == '<') {
            const char next = i + 1 < body.size() ? body[i + 1] : ' ';
            // A '<' ending the input counts as followed by a space and is escaped; "a < b" becomes
            // "a &lt; b".
            if (!std::isalpha(static_cast<unsigned char>(next)) && next != '/' && next != '!' && next != '?') {
                escaped(c);
                ++i;
                continue;
            }
            const auto close = body.find('>', i);
            if (close == std::string::npos) {
                out.append(body, i, std::string::npos);
                break;
            }
            const std::string_view tag(body.data() + i, close + 1 - i);
            out += tag;
            i = close + 1;
            // The sixth character tells "<text x=...>" from "<textPath>"; a self-closing element
            // has no content to escape.
            const bool textStart = tag.rfind("<text", 0) == 0 && (tag.size() == 6 || !std::isalnum(static_cast<unsigned char>(tag[5]))) &&
                                   tag[tag.size() - 2] != '/';
            if (textStart) {
                // The loop stops at the end tag, which the next round copies as a tag; without
                // one, everything left is escaped.
                const auto end = body.find("</text>", i);
                const auto stop = end == std::string::npos ? body.size() : end;
                for (; i < stop; ++i)
                    escaped(body[i]);
            }
            continue;
        }
        if (c == '&') {
            const auto semi = body.find(';', i);
            // "&quot;" has its semicolon 5 characters on and stays; "&;" is escaped.
            const bool entity = semi != std::string::npos && semi - i <= 8 && semi > i + 1;
            out += entity ? "&" : "&amp;";
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace pellarino
