// SPDX-License-Identifier: GPL-2.0-or-later
// A decoder helper that misbehaves on purpose, inside the real helper's sandbox, for the tests
// of the game's pool: what it does is named in the file it is handed, after "PELLARINO-TEST:".
// A file without such a name is decoded as the real helper decodes it. "ausbruch" tries to get
// out of the sandbox instead and says how far it came.
#include "DecodeTask.h"
#include "DecoderService.h"
#include "DecoderSocket.h"
#include "Limits.h"
#include "DecoderSandbox.h"
#include "SandboxEscapes.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A message with every descriptor of fds passed along in one part.
void SendWithDescriptors(int socket, const std::string& message, const std::vector<int>& fds)
{
    iovec part{const_cast<char*>(message.data()), message.size()};
    std::vector<char> control(CMSG_SPACE(sizeof(int) * fds.size()), '\0');
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    cmsghdr* passed = CMSG_FIRSTHDR(&header);
    passed->cmsg_level = SOL_SOCKET;
    passed->cmsg_type = SCM_RIGHTS;
    passed->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(passed), fds.data(), sizeof(int) * fds.size());
    ::sendmsg(socket, &header, MSG_NOSIGNAL);
}

std::string Content(int fd, long long size)
{
    std::string bytes(static_cast<std::size_t>(std::min<long long>(size, 1 << 20)), '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pellarino;
    if (argc == 2 && std::strcmp(argv[1], "gegenprobe") == 0) {
        std::printf("%s\n", escapes::Unchecked(escapes::THelper::Decoder).c_str());
        return 0;
    }
    QCoreApplication app(argc, argv);
    PrepareDecoders();
    escapes::Prepare();
    if (!EnterDecoderSandbox())
        return 1;
    TDecodeTask task;
    long long size = 0;
    int fd = -1;
    while (ReceiveDecodeTask(3, task, size, fd)) {
        const std::string content = Content(fd, size);
        const auto at = content.find("PELLARINO-TEST:");
        const std::string what = at == std::string::npos ? std::string() : content.substr(at + 15, content.find('.', at) - at - 15);
        TDecodeAnswer answer = RunDecodeTask(fd, size, task, nullptr);
        ::close(fd);
        if (what == "absturz")
            std::raise(SIGSEGV);
        if (what == "schleife") {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (what == "speicher") {
            // Without end: a helper without its memory limit takes the machine's.
            std::vector<void*> blocks;
            for (;;) {
                void* block = std::malloc(64u << 20);
                if (!block)
                    std::abort();
                static_cast<volatile char*>(block)[0] = 1;
                blocks.push_back(block);
            }
        }
        if (what == "ende")
            return 0;
        if (what == "ausbruch") {
            // Told as a failure's text, which the game shows as it is.
            const std::string through = escapes::Tried(escapes::THelper::Decoder, false);
            answer = TDecodeAnswer{};
            answer.Failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::Other, {});
            answer.Failure->Text = through.empty() ? "eingesperrt" : "entkommen: " + through;
            SendDecodeAnswer(3, answer);
            continue;
        }
        if (what == "muell") {
            SendDecodeMessage(3, std::string(200, '\x5a'), -1);
            continue;
        }
        if (answer.Image.isNull())
            answer.Image = QImage(8, 8, QImage::Format_RGB32);
        if (what == "falschgroesse") {
            // An answer that claims more pixels than the memfd holds.
            const int pixels = PixelsInMemfd(answer.Image);
            TDecodeAnswer larger = answer;
            larger.Image = QImage(answer.Image.width() * 2, answer.Image.height() * 2, QImage::Format_RGB32);
            SendDecodeMessage(3, wire::AnswerMessage(larger), pixels);
            ::close(pixels);
            continue;
        }
        if (what == "zweifd" || what == "fehlermitfd") {
            // Descriptors the game never asked for: each one left open in it would stay there.
            const int pixels = PixelsInMemfd(answer.Image);
            const int more = PixelsInMemfd(answer.Image);
            TDecodeAnswer told = answer;
            if (what == "fehlermitfd")
                told.Failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::InvalidData, {});
            SendWithDescriptors(3, wire::AnswerMessage(told), what == "zweifd" ? std::vector<int>{pixels, more} : std::vector<int>{more});
            ::close(pixels);
            ::close(more);
            continue;
        }
        if (what == "unversiegelt") {
            const int pixels = PixelsInMemfd(answer.Image, false);
            SendDecodeMessage(3, wire::AnswerMessage(answer), pixels);
            ::close(pixels);
            continue;
        }
        SendDecodeAnswer(3, answer);
    }
    return 0;
}
