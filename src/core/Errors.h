// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace pellarino {

// Every failure the program reports is one of these. The kind names the sort of failure
// ("EFOpenError", "EJPEG", ...) and is what the last-resort report shows; the message is
// UTF-8 and is what the error box shows.
class EError : public std::runtime_error {
public:
    EError(std::string kind, const std::string& message)
        : std::runtime_error(message), FKind(std::move(kind)) {}

    const std::string& Kind() const { return FKind; }

private:
    std::string FKind;
};

// Pictures that failed in one walk over the board: the first one's kind and message, and how
// many different pictures failed in all.
class EPicturesFailed : public EError {
public:
    EPicturesFailed(const EError& first, int count) : EError(first.Kind(), first.what()), FCount(count) {}

    int Count() const { return FCount; }

private:
    int FCount;
};

} // namespace pellarino
