// SPDX-License-Identifier: GPL-2.0-or-later
#include "SealedMemory.h"

#include "SafeFile.h"

#include <sys/mman.h>
#include <unistd.h>

namespace pellarino {

// Copies bytes into a fresh memfd and seals it last, since F_SEAL_WRITE would refuse the copying.
int SealedMemfd(const char* name, const void* bytes, std::size_t size, bool seal)
{
    // Without MFD_ALLOW_SEALING the memfd would refuse every later seal.
    TFd fd(::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd.Get() < 0 || ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0 ||
        !WriteAll(fd.Get(), bytes, size, 0))
        return -1;
    if (seal && ::fcntl(fd.Get(), F_ADD_SEALS, kAllSeals) != 0)
        return -1;
    return fd.Release();
}

} // namespace pellarino
