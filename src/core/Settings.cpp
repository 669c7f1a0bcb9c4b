// SPDX-License-Identifier: GPL-2.0-or-later
#include "Settings.h"

#include "Board.h"

namespace pellarino {

namespace {

// Carries the window's options, board size and bounds between a settings store and the object that
// shows them. One ordered table ties each stored name to a getter and a setter, and loading and
// saving both walk it from the top. Loading gives up at the first unreadable value, so that order
// decides what survives a partial store. The board size is checked afterwards on the target
// itself.
struct TValue {
    const char* Name;
    std::int32_t (*Get)(const ISettingsTarget&);
    void (*Set)(ISettingsTarget&, std::int32_t);
};

// A value behind a missing one is not read, so a new entry belongs at the end. Flags are written
// as 0 or 1, and exactly 1 reads back as checked: a stored 2 unchecks.
const TValue kValues[] = {
    {"IsMusik", [](const ISettingsTarget& t) { return std::int32_t{t.MusikChecked() ? 1 : 0}; },
     [](ISettingsTarget& t, std::int32_t v) { t.SetMusikChecked(v == 1); }},
    {"IsNoDoppelt", [](const ISettingsTarget& t) { return std::int32_t{t.NoDoublesChecked() ? 1 : 0}; },
     [](ISettingsTarget& t, std::int32_t v) { t.SetNoDoublesChecked(v == 1); }},
    {"Breite", [](const ISettingsTarget& t) { return std::int32_t{t.Cols()}; }, [](ISettingsTarget& t, std::int32_t v) { t.SetCols(v); }},
    {"Hoehe", [](const ISettingsTarget& t) { return std::int32_t{t.Rows()}; }, [](ISettingsTarget& t, std::int32_t v) { t.SetRows(v); }},
    {"Top", [](const ISettingsTarget& t) { return std::int32_t{t.Top()}; }, [](ISettingsTarget& t, std::int32_t v) { t.SetTop(v); }},
    {"Left", [](const ISettingsTarget& t) { return std::int32_t{t.Left()}; }, [](ISettingsTarget& t, std::int32_t v) { t.SetLeft(v); }},
    {"Width", [](const ISettingsTarget& t) { return std::int32_t{t.Width()}; }, [](ISettingsTarget& t, std::int32_t v) { t.SetWidth(v); }},
    {"Height", [](const ISettingsTarget& t) { return std::int32_t{t.Height()}; }, [](ISettingsTarget& t, std::int32_t v) { t.SetHeight(v); }},
    // Appended: older versions read the eight above and ignore it.
    {"IsZuschneiden", [](const ISettingsTarget& t) { return std::int32_t{t.CropChecked() ? 1 : 0}; },
     [](ISettingsTarget& t, std::int32_t v) { t.SetCropChecked(v == 1); }},
};

} // namespace

void LoadStoredSettings(ISettingsStore& store, ISettingsTarget& target)
{
    if (store.OpenKey()) {
        for (const auto& value : kValues) {
            std::int32_t data = 0;
            // Values set before the stop stay: with "Hoehe" missing, "Breite" is already applied
            // while the rows and bounds keep what the target had.
            if (store.ReadDword(value.Name, data) != TReadResult::Ok)
                break;
            value.Set(target, data);
        }
        store.CloseKey();
    }
    // Runs even when the key did not open. One bad dimension replaces both.
    if (target.Cols() < kMinCols || target.Cols() > kMaxCols || target.Rows() < kMinRows || target.Rows() > kMaxRows) {
        target.SetCols(kDefaultCols);
        target.SetRows(kDefaultRows);
    }
}

void SaveStoredSettings(ISettingsStore& store, const ISettingsTarget& target)
{
    if (!store.OpenKey())
        return;
    for (const auto& value : kValues)
        if (!store.WriteDword(value.Name, value.Get(target)))
            break;
    store.CloseKey();
}

} // namespace pellarino
