// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace pellarino {

// Every message box of the program goes through here, so tests can answer them.
class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Caption "Pellarino", no icon, "OK".
    virtual void Information(const QString& text) = 0;
    // Caption "Bestätigung", question mark, "&Ja" (default) and "&Nein"; true for "&Ja".
    virtual bool Confirm(const QString& text) = 0;
    // The default error handler's box: caption "Pellarino", error icon, "OK".
    virtual void Error(const QString& text) = 0;
};

class TQtMessageBoxes final : public IMessageBoxes {
public:
    void Information(const QString& text) override;
    bool Confirm(const QString& text) override;
    void Error(const QString& text) override;
};

// The boxes in use; the real ones unless a test has put its own in place.
IMessageBoxes& MessageBoxes();
void SetMessageBoxes(IMessageBoxes* boxes);

} // namespace pellarino
