// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <type_traits>

// How a failure in an event handler reaches the user: the default error handler's box. The
// controls and the windows both report through here; the application object's notify too.

namespace pellarino {

// The default error handler's box for a failure: the message with the full-stop rule.
void ShowException(const std::exception& error);

// Runs code the way the toolkit runs a handler: a failure is shown and the caller goes on.
// Used where the program itself sets a control's state and so runs its change handler.
void RunHandler(const std::function<void()>& handler);

// A slot for an event handler: its failure is shown by the default error handler's box before
// it could pass through Qt's own frames, which are not exception safe (they would leak).
template <class TFunction>
auto Handler(TFunction handler)
{
    // Qt hands a generic slot all of the signal's arguments; the handler takes those it names.
    return [handler = std::move(handler)](auto&&... args) {
        RunHandler([&] {
            if constexpr (std::is_invocable_v<const TFunction&, decltype(args)...>)
                handler(args...);
            else
                handler();
        });
    };
}

} // namespace pellarino
