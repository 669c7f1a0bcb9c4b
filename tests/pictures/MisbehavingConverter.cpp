// SPDX-License-Identifier: GPL-2.0-or-later
// A metafile converter that misbehaves on purpose, inside the real converter's sandbox. What it
// does is named in its input after "PELLARINO-TEST:". Whenever the sandbox lets the misdeed
// succeed it answers a picture, so a missing limit shows as a picture that loads.
#include "ConverterSandbox.h"
#include "DecoderWireFormat.h"
#include "Limits.h"
#include "SandboxEscapes.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// One white pixel, as the real converter answers.
std::string Picture()
{
    pellarino::wire::TAnswer head;
    head.Width = head.Height = head.WholeWidth = head.WholeHeight = 1;
    head.BytesPerLine = 4;
    head.Format = pellarino::wire::kRgb32;
    return std::string(reinterpret_cast<const char*>(&head), sizeof head) + std::string(4, '\xff');
}

[[noreturn]] void Answer(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

[[noreturn]] void Misdeed(bool succeeded)
{
    if (succeeded)
        Answer(Picture());
    std::_Exit(1);
}

long long Limit(int resource)
{
    rlimit limit{};
    ::getrlimit(resource, &limit);
    return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long long>(limit.rlim_cur);
}

// Its environment and its descriptors.
std::string Given()
{
    std::string report;
    for (char** entry = environ; *entry; ++entry)
        report += std::string(*entry) + "\n";
    report += "fd:";
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        std::vector<int> numbers;
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(fds))
                numbers.push_back(std::atoi(entry->d_name));
        ::closedir(fds);
        std::sort(numbers.begin(), numbers.end());
        for (const int fd : numbers)
            report += " " + std::to_string(fd);
    }
    return report + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    namespace escapes = pellarino::escapes;
    if (argc == 2 && std::strcmp(argv[1], "gegenprobe") == 0)
        Answer(escapes::Unchecked(escapes::THelper::Converter) + "\n");
    if (argc == 2 && std::strcmp(argv[1], "bild") == 0)
        Answer(Picture());
    // Read before the sandbox (the real converter reads inside it): what to try out of it is
    // prepared outside.
    std::string input;
    char buffer[4096];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
        input.append(buffer, static_cast<std::size_t>(n));
    const auto at = input.find("PELLARINO-TEST:");
    const std::string what = at == std::string::npos ? std::string() : input.substr(at + 15);
    if (what == "ausbruch")
        escapes::Prepare();
    const std::string given = what == "umfeld" ? Given() : std::string();
    bool filesConfined = false;
    if (!pellarino::EnterConverterSandbox(&filesConfined))
        return 1;
    if (what == "ausbruch") {
        const std::string through = escapes::Tried(escapes::THelper::Converter, filesConfined);
        Answer(through.empty() ? "eingesperrt" : "entkommen: " + through);
    }

    if (what == "schlafen")
        for (;;)
            ::pause();
    if (what == "speicher") {
        // Twice the allowed address space; a process without the limit gets there at once (the
        // kernel hands out address space before it is touched).
        std::vector<void*> blocks;
        const std::size_t block = 64u << 20;
        for (std::size_t total = 0; total < 2 * static_cast<std::size_t>(pellarino::kMetafileChildAddressSpace); total += block) {
            void* memory = std::malloc(block);
            if (!memory)
                Misdeed(false);
            static_cast<volatile char*>(memory)[0] = 1;
            blocks.push_back(memory);
        }
        Misdeed(true);
    }
    if (what == "netz")
        Misdeed(::socket(AF_INET, SOCK_STREAM, 0) >= 0 || ::socket(AF_UNIX, SOCK_STREAM, 0) >= 0);
    if (what.rfind("schreiben:", 0) == 0) {
        const std::string path = what.substr(10);
        Misdeed(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) >= 0 || ::open(path.c_str(), O_RDWR | O_CLOEXEC) >= 0);
    }
    if (what == "ausfuehren") {
        // Itself again, to answer a picture: what a program run this way could do.
        ::execl("/proc/self/exe", "misbehaving_converter", "bild", static_cast<char*>(nullptr));
        Misdeed(false);
    }
    if (what == "absturz")
        std::raise(SIGSEGV);
    if (what == "umfeld") {
        // What the game gave it (its environment and descriptors), and the limits it has
        // (above: the descriptors are those it was started with).
        std::string report = given + "cpu: " + std::to_string(Limit(RLIMIT_CPU)) + "\nfsize: " + std::to_string(Limit(RLIMIT_FSIZE)) +
                             "\nas: " + std::to_string(Limit(RLIMIT_AS)) + "\n";
        Answer(report);
    }
    return 1;
}
