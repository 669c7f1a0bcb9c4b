// SPDX-License-Identifier: GPL-2.0-or-later
#include "Settings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace pellarino;

namespace {

// Loads stored settings into a window-like target and saves them back, with an in-memory store and
// a plain struct taking the places of the real ones. Each test fills the store or the target,
// calls LoadStoredSettings or SaveStoredSettings, and then compares the target's fields or what
// the store recorded. The store can refuse to open, give a chosen result for a read, or refuse one
// named write, so the places where loading and saving break off can be tested too.
class TMemoryStore final : public ISettingsStore {
public:
    // The number counts only beside Ok. An entry such as {TooLong, 0} is a value that exists but
    // gives no number, while a missing value has no entry at all.
    std::map<std::string, std::pair<TReadResult, std::int32_t>> Values;
    // Names in the order they were written; a refused write is not among them.
    std::vector<std::string> Written;
    bool CanOpen = true;
    // While this is unset it equals no name, not even an empty one, so every write succeeds.
    std::optional<std::string> FailWriteAt;
    // Set by CloseKey and never cleared, so it tells that the store was closed, not how often.
    bool Closed = false;

    bool OpenKey() override { return CanOpen; }
    TReadResult ReadDword(const std::string& name, std::int32_t& value) override
    {
        const auto it = Values.find(name);
        if (it == Values.end())
            return TReadResult::Missing;
        // With any other result the caller's variable keeps what it held.
        if (it->second.first == TReadResult::Ok)
            value = it->second.second;
        return it->second.first;
    }
    bool WriteDword(const std::string& name, std::int32_t value) override
    {
        // Returns before anything is recorded, so the refused name reaches neither Written nor
        // Values.
        if (FailWriteAt == name)
            return false;
        Written.push_back(name);
        Values[name] = {TReadResult::Ok, value};
        return true;
    }
    void CloseKey() override { Closed = true; }
};

struct TTarget final : ISettingsTarget {
    bool Musik = true, NoDoubles = true, Crop = false;
    // The tests name these numbers as "unchanged": reading that breaks off at Breite must leave 5,
    // 4 and 700.
    int C = 5, R = 4, T = 10, L = 20, W = 700, H = 600;
    bool MusikChecked() const override { return Musik; }
    void SetMusikChecked(bool v) override { Musik = v; }
    bool NoDoublesChecked() const override { return NoDoubles; }
    void SetNoDoublesChecked(bool v) override { NoDoubles = v; }
    int Cols() const override { return C; }
    void SetCols(int v) override { C = v; }
    int Rows() const override { return R; }
    void SetRows(int v) override { R = v; }
    int Top() const override { return T; }
    void SetTop(int v) override { T = v; }
    int Left() const override { return L; }
    void SetLeft(int v) override { L = v; }
    int Width() const override { return W; }
    void SetWidth(int v) override { W = v; }
    int Height() const override { return H; }
    void SetHeight(int v) override { H = v; }
    bool CropChecked() const override { return Crop; }
    void SetCropChecked(bool v) override { Crop = v; }
};

TMemoryStore Stored(std::map<std::string, std::int32_t> values)
{
    // Names not passed in get no entry, so reading them gives Missing.
    TMemoryStore store;
    for (const auto& [name, value] : values)
        store.Values[name] = {TReadResult::Ok, value};
    return store;
}

// Every value differs from what TTarget starts with, so a field that was loaded can be told from
// one that was not. Keep it so when changing either side.
const std::map<std::string, std::int32_t> kAll = {{"IsMusik", 0}, {"IsNoDoppelt", 0}, {"Breite", 8}, {"Hoehe", 6},
                                                  {"Top", 50}, {"Left", 60}, {"Width", 900}, {"Height", 800},
                                                  {"IsZuschneiden", 1}};

} // namespace

TEST(Settings, AllValuesAreApplied)
{
    auto store = Stored(kAll);
    TTarget target;
    LoadStoredSettings(store, target);
    EXPECT_FALSE(target.Musik);
    EXPECT_FALSE(target.NoDoubles);
    EXPECT_EQ(target.C, 8);
    EXPECT_EQ(target.R, 6);
    EXPECT_EQ(target.T, 50);
    EXPECT_EQ(target.L, 60);
    EXPECT_EQ(target.W, 900);
    EXPECT_EQ(target.H, 800);
    EXPECT_TRUE(target.Crop);
    EXPECT_TRUE(store.Closed);
}

TEST(Settings, TheSettingsOfAVersionWithoutFotosZuschneidenReadAsBeforeAndLeaveItOff)
{
    auto all = kAll;
    all.erase("IsZuschneiden");
    auto store = Stored(all);
    TTarget target;
    // Switched on first, against the default: otherwise "left alone" and "set to off" would look
    // the same.
    target.Crop = true;
    LoadStoredSettings(store, target);
    EXPECT_EQ(target.H, 800);
    EXPECT_TRUE(target.Crop) << "a missing value changes nothing: the window starts with it off";
    for (const std::int32_t stored : {1, 0, 2}) {
        auto withIt = Stored(kAll);
        // Replaces the 1 from kAll. The 2 shows that being non-zero is not enough to switch the
        // option on.
        withIt.Values["IsZuschneiden"] = {TReadResult::Ok, stored};
        TTarget fresh;
        LoadStoredSettings(withIt, fresh);
        EXPECT_EQ(fresh.Crop, stored == 1) << stored;
    }
}

TEST(Settings, OnlyOneChecksAnOption)
{
    // Both options start checked, so 2, 0 and -1 must actively clear them. No board size is stored
    // here, and the two options are expected to be applied all the same.
    for (const std::int32_t stored : {1, 2, 0, -1}) {
        auto store = Stored({{"IsMusik", stored}, {"IsNoDoppelt", stored}});
        TTarget target;
        LoadStoredSettings(store, target);
        EXPECT_EQ(target.Musik, stored == 1) << stored;
        EXPECT_EQ(target.NoDoubles, stored == 1) << stored;
    }
}

TEST(Settings, ReadingStopsSilentlyAtTheFirstValueThatIsNotADword)
{
    // Cols, Rows and Width are what the target holds after the break. Without Hoehe the 8 columns
    // have already been taken over, but the rows stay at 4 and the width at 700, although 900 is
    // stored.
    const struct {
        const char* Name;
        const char* Broken;
        TReadResult Kind;
        int Cols, Rows, Width;
    } cases[] = {
        {"Breite missing", "Breite", TReadResult::Missing, 5, 4, 700},
        {"Hoehe missing", "Hoehe", TReadResult::Missing, 8, 4, 700},
        {"Breite a string", "Breite", TReadResult::NotDword, 5, 4, 700},
        {"Width longer than 4 bytes", "Width", TReadResult::TooLong, 8, 6, 700},
    };
    for (const auto& c : cases) {
        auto store = Stored(kAll);
        store.Values[c.Broken] = {c.Kind, 0};
        // A missing value must have no entry, so the one just put in is taken out again and
        // ReadDword finds nothing.
        if (c.Kind == TReadResult::Missing)
            store.Values.erase(c.Broken);
        TTarget target;
        LoadStoredSettings(store, target);
        EXPECT_FALSE(target.Musik) << c.Name; // read before the break
        EXPECT_EQ(target.C, c.Cols) << c.Name;
        EXPECT_EQ(target.R, c.Rows) << c.Name;
        EXPECT_EQ(target.W, c.Width) << c.Name;
        // Height is read after each of the broken values, so the stored 800 must never arrive.
        EXPECT_EQ(target.H, 600) << c.Name;
        EXPECT_TRUE(store.Closed) << c.Name;
    }
}

TEST(Settings, BoardSizesTheDialogCouldNeverGiveBecomeFiveByFour)
{
    // One bad side resets both: -5 x 7 must not keep its 7 rows, nor 51 x 4 lead to anything but 5
    // x 4.
    const std::pair<int, int> sizes[] = {{0, 0}, {-5, 7}, {999, 999}, {2, 4}, {51, 4}, {5, 46}, {5, 2}};
    for (const auto& [cols, rows] : sizes) {
        auto store = Stored({{"IsMusik", 1}, {"IsNoDoppelt", 1}, {"Breite", cols}, {"Hoehe", rows}});
        TTarget target;
        LoadStoredSettings(store, target);
        EXPECT_EQ(target.C, 5) << cols << " x " << rows;
        EXPECT_EQ(target.R, 4) << cols << " x " << rows;
    }
    // The accepted side of two limits: 51 columns and 2 rows are refused above, 50 and 3 are kept.
    auto store = Stored({{"IsMusik", 1}, {"IsNoDoppelt", 1}, {"Breite", 50}, {"Hoehe", 3}});
    TTarget target;
    LoadStoredSettings(store, target);
    EXPECT_EQ(std::pair(target.C, target.R), std::pair(50, 3));
}

TEST(Settings, AStoreThatCannotBeOpenedChangesNothing)
{
    // The store is full, so the failed opening is the only reason for nothing to change.
    auto store = Stored(kAll);
    store.CanOpen = false;
    TTarget target;
    LoadStoredSettings(store, target);
    EXPECT_TRUE(target.Musik);
    EXPECT_EQ(target.C, 5);
    SaveStoredSettings(store, target);
    EXPECT_TRUE(store.Written.empty());
}

TEST(Settings, SavingWritesAllNineInOrderAndStopsAtAFailedWrite)
{
    TMemoryStore store;
    TTarget target;
    // One option off and one on, so both stored forms, 0 and 1, are seen below.
    target.Musik = false;
    SaveStoredSettings(store, target);
    EXPECT_EQ(store.Written, (std::vector<std::string>{"IsMusik", "IsNoDoppelt", "Breite", "Hoehe", "Top", "Left", "Width", "Height",
                                                       "IsZuschneiden"}));
    EXPECT_EQ(store.Values["IsZuschneiden"].second, 0);
    EXPECT_EQ(store.Values["IsMusik"].second, 0);
    EXPECT_EQ(store.Values["IsNoDoppelt"].second, 1);
    EXPECT_EQ(store.Values["Width"].second, 700);

    TMemoryStore failing;
    failing.FailWriteAt = "Hoehe";
    SaveStoredSettings(failing, target);
    // Hoehe is the fourth name, so three writes remain, and nothing after the refused one is
    // tried.
    EXPECT_EQ(failing.Written, (std::vector<std::string>{"IsMusik", "IsNoDoppelt", "Breite"}));
    EXPECT_TRUE(failing.Closed);
}
