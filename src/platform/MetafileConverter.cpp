// SPDX-License-Identifier: GPL-2.0-or-later
// Where the converter lies, what it is asked to draw, and the reading of its answer;
// starting it and waiting on it is the system's (posix/MetafileRunner.cpp,
// windows/MetafileRunner.cpp).
#include "MetafileConverter.h"

#include "FileSystem.h"
#include "Limits.h"
#include "MetafileRunner.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace pellarino {

namespace {

// The converter named, under its mutex; empty: beside the running program. Made when first
// used, so that it may be named while other units' statics are made (a benchmark's, say).
struct TConverterPath {
    std::mutex Mutex;
    std::string Path;
};

TConverterPath& ConverterPath()
{
    static TConverterPath path;
    return path;
}

} // namespace

void SetMetafileConverterPath(std::string path)
{
    TConverterPath& named = ConverterPath();
    std::lock_guard lock(named.Mutex);
    named.Path = std::move(path);
}

TConvertResult ConvertEmf(const std::string& emf, int width, int height, int timeoutMs, std::string& answer,
                          const std::atomic<bool>* cancel)
{
    return RunMetafileConverter("emf", emf, width, height, timeoutMs, answer, cancel);
}

TConvertResult ConvertWmf(const std::string& wmf, int width, int height, int timeoutMs, std::string& answer,
                          const std::atomic<bool>* cancel)
{
    return RunMetafileConverter("wmf", wmf, width, height, timeoutMs, answer, cancel);
}

std::string MetafileConverterPath()
{
    TConverterPath& named = ConverterPath();
    std::lock_guard lock(named.Mutex);
    // Found as the launcher finds the game: relative to the running program, so an installed
    // tree can be moved.
    if (named.Path.empty())
        named.Path = ProgramFolder() + "/" + kMetafileConverterName;
    return named.Path;
}

TConvertResult RunMetafileConverter(const char* kind, const std::string& bytes, int width, int height, int timeoutMs,
                                    std::string& out, const std::atomic<bool>* cancel)
{
    out.clear();
    TConvertResult notStarted = TConvertResult::Failed;
    const auto process = StartConverter(MetafileConverterPath(), {kind, std::to_string(width), std::to_string(height)}, bytes, notStarted);
    if (!process)
        return notStarted;
    TConvertResult result = TConvertResult::Ok;

    // Every wait ends on the converter's output or its end; at the latest after this long, so
    // that a conversion no longer wanted is called off promptly.
    constexpr long long kCancelCheckMs = 50;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left = [&deadline]() -> long long {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    };
    for (bool reading = true; reading;) {
        if (cancel && *cancel) {
            result = TConvertResult::Cancelled;
            break;
        }
        if (left() <= 0) {
            result = TConvertResult::TimedOut;
            break;
        }
        switch (process->Read(out, static_cast<int>(std::min(left(), kCancelCheckMs)))) {
        case IConverterProcess::TRead::Data:
            // An answer beyond the largest picture the game draws (and its head) is not read to
            // its end.
            if (out.size() > static_cast<std::size_t>(kMaxPictureBytes) + 65536) {
                result = TConvertResult::Failed;
                reading = false;
            }
            break;
        case IConverterProcess::TRead::Nothing:
            break;
        case IConverterProcess::TRead::End:
            reading = false;
            break;
        case IConverterProcess::TRead::Failed:
            result = TConvertResult::Failed;
            reading = false;
            break;
        }
    }
    const bool ended = result == TConvertResult::Ok && process->Ended(static_cast<int>(std::max(left(), 0LL)));
    process->Kill();
    if (result == TConvertResult::Ok && (!ended || out.empty()))
        result = left() <= 0 ? TConvertResult::TimedOut : TConvertResult::Failed;
    if (result != TConvertResult::Ok)
        out.clear();
    return result;
}

} // namespace pellarino
