// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileConverter.h"

#include "Limits.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <emf2svg.h>
extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

#if defined(__SANITIZE_ADDRESS__)
#define PELLARINO_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLARINO_ADDRESS_SANITIZER
#endif
#endif

namespace pellarino {

namespace {

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const auto n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

TConvertResult RunIsolated(const std::function<bool(std::string&)>& work, int timeoutMs, std::string& out)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return TConvertResult::Failed;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return TConvertResult::Failed;
    }
    if (pid == 0) {
        ::close(fds[0]);
#ifndef PELLARINO_ADDRESS_SANITIZER
        // A file whose conversion needs more memory than this is no picture; the sanitizers
        // reserve far more address space of their own, so they go without the limit.
        const rlimit limit {static_cast<rlim_t>(kMetafileChildAddressSpace), static_cast<rlim_t>(kMetafileChildAddressSpace)};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        std::string result;
        const bool ok = work(result);
        if (ok)
            WriteAll(fds[1], result.data(), result.size());
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);

    out.clear();
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const auto n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        return TConvertResult::TimedOut;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !out.empty() ? TConvertResult::Ok : TConvertResult::Failed;
}

} // namespace

TConvertResult ConvertEmfToSvg(const std::string& emf, int timeoutMs, std::string& svg)
{
    return RunIsolated(
        [&](std::string& result) {
            // libemf2svg reads record headers past the end of its input; give it zeroed slack.
            std::string padded = emf;
            padded.append(4096, '\0');
            generatorOptions options{};
            options.nameSpace = const_cast<char*>("");
            options.svgDelimiter = true;
            char* out = nullptr;
            size_t outLength = 0;
            const int ok = emf2svg(padded.data(), emf.size(), &out, &outLength, &options);
            if (ok && out)
                result.assign(out, outLength);
            std::free(out);
            return ok != 0 && !result.empty();
        },
        timeoutMs, svg);
}

namespace {

// libwmf writes SVG that is not always well-formed XML; this makes it acceptable to Qt Svg.
std::string RepairWmfSvg(const std::string& svg);

} // namespace

TConvertResult ConvertWmfToSvg(const std::string& wmf, int timeoutMs, std::string& svg)
{
    const auto result = RunIsolated(
        [&](std::string& out) {
            wmfAPI* api = nullptr;
            wmfAPI_Options options{};
            options.function = wmf_svg_function;
            if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL, &options) != wmf_E_None)
                return false;
            std::string bytes = wmf;
            bool ok = false;
            if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<long>(bytes.size())) == wmf_E_None) {
                wmfD_Rect bbox{};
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
                    wmf_stream_destroy(api, data->out, &text, &length);
                    if (played && text) {
                        out.assign(text, length);
                        ok = !out.empty();
                    }
                }
            }
            wmf_api_destroy(api);
            return ok;
        },
        timeoutMs, svg);
    if (result == TConvertResult::Ok)
        svg = RepairWmfSvg(svg);
    return result;
}

namespace {

std::string RepairWmfSvg(const std::string& svg)
{
    // libwmf copies text bytes of the metafile verbatim (Windows code page) and leaves '&' and
    // '<' unescaped; declare the encoding and escape them. Inside a <text> element everything up
    // to its end tag is the metafile's text; elsewhere a '<' that cannot start a tag is text too.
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
            const bool textStart = tag.rfind("<text", 0) == 0 && (tag.size() == 6 || !std::isalnum(static_cast<unsigned char>(tag[5]))) &&
                                   tag[tag.size() - 2] != '/';
            if (textStart) {
                const auto end = body.find("</text>", i);
                const auto stop = end == std::string::npos ? body.size() : end;
                for (; i < stop; ++i)
                    escaped(body[i]);
            }
            continue;
        }
        if (c == '&') {
            const auto semi = body.find(';', i);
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

} // namespace

namespace {

std::uint32_t Read32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

} // namespace

std::size_t MetafileRecordCount(const std::string& bytes, bool enhanced, std::size_t limit)
{
    std::size_t count = 0;
    if (enhanced) {
        // Each record: its type and its size in bytes, the header record first.
        for (std::size_t at = 0; at + 8 <= bytes.size() && count <= limit; ++count) {
            const std::uint32_t size = Read32(bytes, at + 4);
            if (Read32(bytes, at) == 14 || size < 8 || size > bytes.size() - at)
                break; // the end of the file, or a damaged record the converter will refuse
            at += size;
        }
        return count;
    }
    // A placeable header first, then the metafile header; each record: its size in 16-bit words
    // and its function.
    std::size_t at = bytes.size() >= 4 && Read32(bytes, 0) == 0x9AC6CDD7u ? 22 : 0;
    if (at + 18 > bytes.size())
        return 0;
    at += static_cast<std::size_t>(Read16(bytes, at + 2)) * 2;
    for (; at + 6 <= bytes.size() && count <= limit; ++count) {
        const std::uint64_t size = static_cast<std::uint64_t>(Read32(bytes, at)) * 2;
        if (Read16(bytes, at + 4) == 0 || size < 6 || size > bytes.size() - at)
            break;
        at += static_cast<std::size_t>(size);
    }
    return count;
}

} // namespace pellarino
