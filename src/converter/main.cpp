// SPDX-License-Identifier: GPL-2.0-or-later
// pellarino-metafile: converts one metafile to SVG for the game, which starts it beside itself.
//   pellarino-metafile emf|wmf  <metafile  >svg
// Exit code 0 with the SVG on standard output, 1 when the file is refused. It parses the file
// inside the sandbox (see ConverterSandbox.h) and ends without running any exit handlers of the
// libraries.
#include "ConverterSandbox.h"
#include "Limits.h"
#include "MetafileToSvg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool ReadAll(int fd, std::string& bytes, std::size_t limit)
{
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (bytes.size() + static_cast<std::size_t>(n) > limit)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pellarino;
    if (argc != 2 || (std::strcmp(argv[1], "emf") != 0 && std::strcmp(argv[1], "wmf") != 0))
        std::_Exit(2);
    if (!EnterConverterSandbox())
        std::_Exit(1);
    std::string metafile;
    if (!ReadAll(STDIN_FILENO, metafile, static_cast<std::size_t>(kMaxPictureBytes)))
        std::_Exit(1);
    std::string svg;
    const bool ok = std::strcmp(argv[1], "emf") == 0 ? EmfToSvg(metafile, svg) : WmfToSvg(metafile, svg);
    // _Exit: the libraries' own clean-up, and a sanitizer's leak check, are of no use here.
    std::_Exit(ok && WriteAll(STDOUT_FILENO, svg) ? 0 : 1);
}
