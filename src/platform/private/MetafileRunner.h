// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The system's part of running the metafile converter (posix/MetafileRunner.cpp,
// windows/MetafileRunner.cpp), for MetafileConverter.cpp only, which reads its drawing the same
// way on every system.

#include "MetafileConverter.h"

#include <memory>
#include <string>
#include <vector>

namespace pellarino {

// A started converter: the metafile on its standard input, its standard output to be read.
class IConverterProcess {
public:
    virtual ~IConverterProcess() = default;

    enum class TRead { Data, Nothing, End, Failed };
    // Waits up to waitMs for the converter's output, woken by the output itself, and appends
    // what there is to out: Nothing when none came in time, End once the converter closed it.
    virtual TRead Read(std::string& out, int waitMs) = 0;
    // Waits up to waitMs, woken by its end, for the converter to end: whether it ended with
    // exit code 0.
    virtual bool Ended(int waitMs) = 0;
    // Ends the converter where it has not ended by itself; the destructor does it too.
    virtual void Kill() = 0;
};

// Starts the converter at path with its arguments (the kind, "emf" or "wmf", and the size to
// draw at) and the metafile's bytes, in its sandbox. Null when it cannot be started: failure
// then says whether it is missing.
std::unique_ptr<IConverterProcess> StartConverter(const std::string& path, const std::vector<std::string>& arguments,
                                                  const std::string& bytes, TConvertResult& failure);

} // namespace pellarino
