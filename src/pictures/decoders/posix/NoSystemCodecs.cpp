// SPDX-License-Identifier: GPL-2.0-or-later
#include "SystemCodecs.h"

namespace pellarino {

// Stands in where the system offers no codec: HEIC is declined, and any decode asked for fails
// without reading the file.
bool SystemDecodesHeic()
{
    return false;
}

TDecodeAnswer DecodeWithSystemCodecs(int, long long, const TDecodeTask& task, const std::atomic<bool>*)
{
    TDecodeAnswer answer;
    answer.Failure = TPictureFailure::Of(TFailureKind::LibraryMissing, TFailureDetail::NoSystemCodec, {});
    answer.Failure->Format = task.Kind;
    return answer;
}

} // namespace pellarino
