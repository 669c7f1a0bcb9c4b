// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Board.h"

#include <cstdint>
#include <string>

namespace pellarino {

enum class TReadResult { Ok, Missing, NotDword, TooLong };

// The per-user store: one key, "Software\Arvelstad\Pellarino" under the current user, holding
// 32-bit values.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // Opens the key, creating it when it does not exist.
    virtual bool OpenKey() = 0;
    virtual TReadResult ReadDword(const std::string& name, std::int32_t& value) = 0;
    virtual bool WriteDword(const std::string& name, std::int32_t value) = 0;
    virtual void CloseKey() = 0;
};

inline constexpr const char* kSettingsKey = "Software\\Arvelstad\\Pellarino";

// What the stored values act on: the main window's options, board size and outer bounds.
class ISettingsTarget {
public:
    virtual ~ISettingsTarget() = default;
    virtual bool MusikChecked() const = 0;
    virtual void SetMusikChecked(bool checked) = 0;
    virtual bool NoDoublesChecked() const = 0;
    virtual void SetNoDoublesChecked(bool checked) = 0;
    virtual int Cols() const = 0;
    virtual void SetCols(int cols) = 0;
    virtual int Rows() const = 0;
    virtual void SetRows(int rows) = 0;
    virtual int Top() const = 0;
    virtual void SetTop(int top) = 0;
    virtual int Left() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual int Width() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual int Height() const = 0;
    virtual void SetHeight(int height) = 0;
    // "Fotos zuschneiden": the cards' photos cover them with their proportions kept.
    virtual bool CropChecked() const = 0;
    virtual void SetCropChecked(bool checked) = 0;
};

// Reads the values in order, applying each at once, and stops silently at the first one that is
// missing, not a DWORD or longer than 4 bytes. The ninth, "IsZuschneiden", comes last, so the
// settings of a version without it read as before and leave it off. A board size the size dialog
// could never give (only an outside edit makes one) is replaced by 5 x 4.
void LoadStoredSettings(ISettingsStore& store, ISettingsTarget& target);

// Writes the values in order and stops silently at the first failed write.
void SaveStoredSettings(ISettingsStore& store, const ISettingsTarget& target);

} // namespace pellarino
