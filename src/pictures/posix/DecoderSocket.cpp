// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace pellarino::wire {

namespace {

// Room for more descriptors than a message may carry, so that every one the peer passes is
// received, and can be closed, instead of staying open in this process unseen.
constexpr std::size_t kDescriptorRoom = 16;

} // namespace

// Without a timeout (below 0) sendmsg itself waits for room; with one, each try returns at once
// and poll does the waiting, up to the deadline. A timeout of 0 therefore means a single try.
bool Send(int socket, const std::string& message, int fd, int timeoutMs)
{
    iovec part{const_cast<char*>(message.data()), message.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    if (fd >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* passed = CMSG_FIRSTHDR(&header);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &fd, sizeof fd);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would end
        // this process.
        const ssize_t sent = ::sendmsg(socket, &header, MSG_NOSIGNAL | (timeoutMs >= 0 ? MSG_DONTWAIT : 0));
        if (sent >= 0)
            return sent == static_cast<ssize_t>(message.size());
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // A peer that reads nothing fills the socket: wait for room until the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd room{socket, POLLOUT, 0};
        if (::poll(&room, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
    }
}

bool Receive(int socket, std::size_t most, std::string& message, int& fd)
{
    fd = -1;
    // One byte more than allowed makes a message that is too long visible. With most = 100, one of
    // 101 bytes fits the buffer uncut but fails the check against most, and one of 150 is marked
    // MSG_TRUNC.
    message.assign(most + 1, '\0');
    iovec part{message.data(), message.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kDescriptorRoom)] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got;
    while ((got = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    // Every descriptor that came, in however many parts and of whatever length.
    std::vector<int> passed;
    if (got >= 0)
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len < CMSG_LEN(0))
                continue;
            // The length includes the header, so only what lies behind it is counted: with 4-byte
            // ints, 8 bytes of data are two descriptors.
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int one = -1;
                std::memcpy(&one, CMSG_DATA(c) + i * sizeof(int), sizeof one);
                passed.push_back(one);
            }
        }
    // A length of 0 is how a closed peer shows, so an empty message cannot be told from it and is
    // refused too. MSG_CTRUNC means that control data did not fit.
    const bool sound = got > 0 && static_cast<std::size_t>(got) <= most && !(header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) &&
                       passed.size() <= 1;
    if (!sound) {
        for (const int one : passed)
            ::close(one);
        return false;
    }
    // From here the caller owns the descriptor; on the failure path above fd is still -1, so
    // nothing is closed twice.
    fd = passed.empty() ? -1 : passed.front();
    message.resize(static_cast<std::size_t>(got));
    return true;
}

} // namespace pellarino::wire
