// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderPipe.h"

#include <cstring>
#include <windows.h>

namespace pellarino::wire {

// Puts the handle value as eight raw bytes in the machine's own order before the message, and
// moves both as one pipe message. A five-byte message thus travels as thirteen bytes. Sending and
// receiving lean on the two framing functions, which touch no pipe themselves.
std::string Framed(const std::string& message, std::uint64_t handle)
{
    std::string frame(sizeof handle, '\0');
    std::memcpy(frame.data(), &handle, sizeof handle);
    return frame + message;
}

bool Unframed(const std::string& frame, std::string& message, std::uint64_t& handle)
{
    // Exactly eight bytes are enough: they give a handle value and an empty message.
    if (frame.size() < sizeof handle)
        return false;
    std::memcpy(&handle, frame.data(), sizeof handle);
    message.assign(frame, sizeof handle);
    return true;
}

bool SendOnPipe(void* pipe, const std::string& message, std::uint64_t handle)
{
    const std::string frame = Framed(message, handle);
    DWORD written = 0;
    return ::WriteFile(pipe, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr) && written == frame.size();
}

bool ReceiveOnPipe(void* pipe, std::size_t most, std::string& message, std::uint64_t& handle)
{
    // The handle value comes on top of the limit, so most counts the message alone.
    std::string frame(most + sizeof handle, '\0');
    DWORD got = 0;
    // A longer message fails with ERROR_MORE_DATA: it is no message of ours.
    if (!::ReadFile(pipe, frame.data(), static_cast<DWORD>(frame.size()), &got, nullptr))
        return false;
    frame.resize(got);
    return Unframed(frame, message, handle);
}

} // namespace pellarino::wire
