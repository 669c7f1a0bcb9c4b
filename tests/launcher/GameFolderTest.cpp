// SPDX-License-Identifier: GPL-2.0-or-later
#include "FileSizeLimit.h"
#include "GameFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace pellarino;

namespace {

using TTree = std::map<std::string, std::string>; // relative path -> bytes

// Prepares the game folder from a sample folder and checks the outcome for a first start, an
// existing folder, an interrupted copy and copies that cannot succeed. Folder contents are written
// from and read back into maps of relative path to bytes, so whole trees are compared at once.
// Each test, or each case in a table, works in its own scratch folder, which goes away with its
// TScratch object.
class TScratch {
public:
    TScratch()
    {
        std::string pattern = (fs::temp_directory_path() / "gamefolder.XXXXXX").string();
        // mkdtemp writes the final name over the six X's, so it needs a writable string that
        // outlives the call.
        FRoot = ::mkdtemp(pattern.data());
    }
    // Runs as well when an ASSERT leaves the test early.
    ~TScratch() { fs::remove_all(FRoot); }
    const fs::path& Root() const { return FRoot; }

private:
    fs::path FRoot;
};

void WriteTree(const fs::path& root, const TTree& tree)
{
    for (const auto& [name, bytes] : tree) {
        // Opening a file for writing does not create its folders, so they must exist first.
        fs::create_directories((root / name).parent_path());
        // Binary mode keeps every \r\n as given. The unnamed stream closes at the end of the
        // statement, so the bytes are written out before the tree is used.
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
}

TTree ReadTree(const fs::path& root)
{
    TTree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            // Keys are relative to the root, so a copy equals its original wherever it lies.
            // Folders without files leave no trace in the map.
            tree[fs::relative(entry.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return tree;
}

const TTree kSample = {
    {"Bilderliste.TXT", ";Tiere\r\n;=====\r\nBilder\\Tiere\\Hund.jpg\r\n"},
    {"Bilder/Blattteil.jpg", std::string(3000, 'B')},
    {"Bilder/Tiere/Hund.jpg", std::string(5000, 'H')},
    {"Titelmusik.mp3", std::string(20000, 'M')},
};

} // namespace

TEST(GameFolder, TheFirstStartCopiesTheWholeSampleFolder)
{
    TScratch scratch;
    WriteTree(scratch.Root() / "share", kSample);
    // None of the folders above the target exist yet, so they have to be made as well.
    const fs::path target = scratch.Root() / "home/.local/share/Pellarino";
    PrepareGameFolder(scratch.Root() / "share", target);
    EXPECT_EQ(ReadTree(target), kSample);
    EXPECT_FALSE(fs::exists(PartialCopyPath(target)));
}

TEST(GameFolder, AnExistingGameFolderIsNeverTouched)
{
    TScratch scratch;
    WriteTree(scratch.Root() / "share", kSample);
    const fs::path target = scratch.Root() / "Pellarino";
    // A parent's own list, and the music removed on purpose: neither comes back.
    const TTree own = {{"Bilderliste.TXT", "Fotos\\Oma.jpg\r\n"}, {"Fotos/Oma.jpg", "O"}};
    WriteTree(target, own);
    PrepareGameFolder(scratch.Root() / "share", target);
    // Comparing the whole tree shows both that the own files kept their bytes and that no sample
    // file was added.
    EXPECT_EQ(ReadTree(target), own);
}

TEST(GameFolder, AnInterruptedFirstCopyIsCompletedAtTheNextStart)
{
    TScratch scratch;
    WriteTree(scratch.Root() / "share", kSample);
    const fs::path target = scratch.Root() / "Pellarino";
    // What a first start left when it was killed half-way: one file torn, others missing.
    WriteTree(PartialCopyPath(target), {{"Bilderliste.TXT", ";Ti"}});
    // The torn copy must lie beside the target, not in it: an existing target would be left as it
    // is and never completed.
    EXPECT_FALSE(fs::exists(target));
    PrepareGameFolder(scratch.Root() / "share", target);
    // The torn list held only ";Ti", so equality means it was replaced and not taken as finished.
    EXPECT_EQ(ReadTree(target), kSample);
    EXPECT_FALSE(fs::exists(PartialCopyPath(target)));
}

TEST(GameFolder, AFolderThatCannotBeMadeIsReportedInGermanAndLeavesNoGameFolder)
{
    struct TCase {
        const char* Name;
        bool Sample;       // the installed sample folder is there
        bool FileInTheWay; // a file named like the folder the game folder goes in
        bool FullDisk;
        const char* Reason;
    };
    for (const TCase& c : {TCase {"file in the way", true, true, false, "Eine Datei gleichen Namens ist im Weg"},
                           TCase {"full disk", true, false, true, "kann nicht angelegt werden: Der Datenträger"},
                           TCase {"no sample folder", false, false, false, "Die Beispieldaten des Spiels fehlen"}}) {
        SCOPED_TRACE(c.Name);
        TScratch scratch;
        if (c.Sample)
            WriteTree(scratch.Root() / "share", kSample);
        // Makes "home" a regular file, so no folder can be created beneath it.
        if (c.FileInTheWay)
            WriteTree(scratch.Root(), {{"home", "not a folder"}});
        const fs::path target = scratch.Root() / "home/Pellarino";
        std::string message;
        {
            // Set only after the sample is written, so that the limit meets the copying and not
            // the preparation. The block ends its life before the checks and the next case.
            std::optional<TFileSizeLimit> limit;
            if (c.FullDisk) {
                limit.emplace(1000);
                ASSERT_TRUE(limit->Active());
            }
            try {
                PrepareGameFolder(scratch.Root() / "share", target);
            } catch (const EGameFolder& failure) {
                // If nothing is thrown the message stays empty, the reason is not found in it, and
                // the case fails.
                message = failure.what();
            }
        }
        EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
        EXPECT_FALSE(fs::is_directory(target));
    }
}
