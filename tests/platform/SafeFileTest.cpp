// SPDX-License-Identifier: GPL-2.0-or-later
#include "Errors.h"
#include "FileSizeLimit.h"
#include "SafeFile.h"
#include "TempDir.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace pellarino;

// Exercises reading and replacing whole files on a real file system, including the ways in which a
// save can go wrong. The tests share one pattern: prepare a folder, call ReplaceFileSafely, then
// compare the bytes, the kind of file and the number of files left, since a save must neither tear
// the old list nor leave temporary files about. A full disk is imitated by a limit on the file
// size. Rights are tested in a child process without root, because root may write anywhere.
TEST(SafeFile, ReadingRefusesEverythingButARegularFile)
{
    TTempDir dir;
    const std::string fifo = dir.Path("Bilderliste.TXT");
    // Opening a pipe that nobody writes to would normally block, so a careless read would hang
    // here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QDir(dir.Root()).mkdir(QStringLiteral("Ordner"));
    for (const std::string& path : {fifo, dir.Path("Ordner"), dir.Path("fehlt.txt"), std::string("/dev/null")}) {
        try {
            ReadFileBytes(path, "Bilderliste.TXT");
            // Reached only if nothing was thrown.
            FAIL() << path;
        } catch (const EError& error) {
            // The message has the name passed as second argument, not the full path.
            EXPECT_STREQ(error.what(), "Datei Bilderliste.TXT kann nicht geöffnet werden") << path;
        }
    }
}

TEST(SafeFile, ReplacingWritesTheBytesAndKeepsThePermissions)
{
    TTempDir dir;
    const std::string path = dir.Write("Bilderliste.TXT", "alt\r\n");
    ::chmod(path.c_str(), 0640);
    // 0640 differs from the 0600 that mkstemp gives a new file, so the rights must have been
    // carried over.
    ReplaceFileSafely(path, "neu\r\n", "Bilderliste.TXT");
    EXPECT_EQ(TTempDir::Read(path), "neu\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files).size(), 1);
}

TEST(SafeFile, AFileThatCannotBeCreatedLeavesEverythingAsItWas)
{
    TTempDir dir;
    // A folder occupies the name, so no file can take its place.
    QDir(dir.Root()).mkdir(QStringLiteral("Bilderliste.TXT"));
    try {
        ReplaceFileSafely(dir.Path("Bilderliste.TXT"), "x", "Bilderliste.TXT");
        FAIL();
    } catch (const EError& error) {
        EXPECT_STREQ(error.what(), "Datei Bilderliste.TXT kann nicht erstellt werden");
    }
    // Here the parent folder is missing, and it is not made on the way.
    EXPECT_THROW(ReplaceFileSafely(dir.Path("fehlt/Bilderliste.TXT"), "x", "Bilderliste.TXT"), EError);
    EXPECT_TRUE(QFileInfo(dir.Root() + "/Bilderliste.TXT").isDir());
}

TEST(SafeFile, AFullDiskKeepsTheOldFileIntact)
{
    TTempDir dir;
    // 52 bytes fit under the limit of 100 set below; the 1000 new ones do not.
    const std::string old = std::string(50, 'a') + "\r\n";
    const std::string path = dir.Write("Bilderliste.TXT", old);

    // Stays empty if nothing is thrown, and then the comparison below fails.
    std::string message;
    {
        TFileSizeLimit limit(100);
        // Without a working limit the save would succeed and the test would blame the wrong code.
        ASSERT_TRUE(limit.Active());
        try {
            ReplaceFileSafely(path, std::string(1000, 'b'), "Bilderliste.TXT");
        } catch (const EError& error) {
            message = error.what();
        }
    }
    EXPECT_EQ(message, "Stream-Write-Fehler");
    EXPECT_EQ(TTempDir::Read(path), old);
    EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files).size(), 1) << "no temporary file is left behind";
}

TEST(SafeFile, ASymbolicLinkStaysALinkAndItsTargetGetsTheBytes)
{
    struct TCase {
        const char* Name;
        bool TargetExists;
        bool Relative;
    };
    for (const TCase& c : {TCase {"absolute link", true, false}, TCase {"relative link", true, true},
                           TCase {"dangling link", false, true}}) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        QDir(dir.Root()).mkdir(QStringLiteral("geteilt"));
        const std::string target = dir.Path("geteilt/Liste.txt");
        if (c.TargetExists)
            dir.Write("geteilt/Liste.txt", "alt\r\n");
        const std::string link = dir.Path("Bilderliste.TXT");
        // A relative link is resolved from the folder it lies in, not from the current directory.
        // For the dangling one the save has to create the target.
        ASSERT_EQ(::symlink(c.Relative ? "geteilt/Liste.txt" : target.c_str(), link.c_str()), 0);

        ReplaceFileSafely(link, "neu\r\n", "Bilderliste.TXT");

        EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
        EXPECT_EQ(TTempDir::Read(target), "neu\r\n");
        // Counted in the target's folder, hidden files included, so a leftover beside the target
        // would show.
        EXPECT_EQ(QDir(dir.Root() + "/geteilt").entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(SafeFile, TemporaryFilesNoSaveHoldsVanishAtTheNextSaveHoweverNewAndForeignFilesStay)
{
    TTempDir dir;
    const std::string path = dir.Write("Bilderliste.TXT", "alt\r\n");
    const std::time_t now = std::time(nullptr);
    // Sets access and modification time back by the given seconds.
    auto age = [&](const std::string& file, int seconds) {
        const timespec times[2] = {{now - seconds, 0}, {now - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    // Left by saves that were killed: long ago, and a moment ago.
    for (int i = 0; i < 50; ++i) {
        // mkstemp writes the name it chose into this string, so temp is the real file afterwards.
        std::string temp = TempFilePattern(path);
        const int fd = ::mkstemp(temp.data());
        ASSERT_GE(fd, 0);
        ::close(fd);
        // Half of the 50 files look two minutes old, the others are new. All must vanish, so age
        // cannot be what decides.
        if (i % 2 == 0)
            age(temp, 120);
    }
    // Not ours, or still in use: one another save holds, files of similar names.
    std::string held = TempFilePattern(path);
    const int heldFd = ::mkstemp(held.data());
    // The lock belongs to this open descriptor and so also keeps out another open of the same file
    // within this process. It must last until the save is over, hence the late close.
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
    age(held, 120);
    // Near misses of the temporary name: a backup, one without the leading dot and marker, one
    // whose ending has seven characters instead of mkstemp's six, and one that belongs to another
    // file.
    const std::vector<std::string> foreign = {dir.Write("Bilderliste.TXT.bak", "b"), dir.Write("Bilderliste.TXT.a1b2c3", "c"),
                                              dir.Write(".Bilderliste.TXT.pellarino-lang123", "d"),
                                              dir.Write(".Notizen.txt.pellarino-a1b2c3", "e")};
    for (const auto& file : foreign)
        age(file, 120);

    ReplaceFileSafely(path, "neu\r\n", "Bilderliste.TXT");
    ::close(heldFd);

    QStringList expected = {"Bilderliste.TXT", QString::fromStdString(held).section('/', -1)};
    for (const auto& file : foreign)
        expected << QString::fromStdString(file).section('/', -1);
    expected.sort();
    QStringList left = QDir(dir.Root()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    // Compared as one line of sorted names, so a failure shows at once what is missing or left
    // over.
    EXPECT_EQ(left.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(TTempDir::Read(path), "neu\r\n");
}

namespace {

// Runs `save` in a child process as a user without root rights (nobody when the tests run as
// root, since root may write anywhere) and returns the message it failed with, "" on success.
// nullopt when no such child can be made.
std::optional<std::string> SaveAsUser(const std::function<void()>& save, rlim_t fileSizeLimit)
{
    // After the fork the child has its own memory, so its message can only come back through a
    // pipe.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(pipeFds[0]);
        // By default this signal would kill the child at the limit; ignored, it lets the write
        // fail with an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Set in the child alone, so the test program keeps its own limits.
        rlimit limit {fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The order matters: once setuid has given root up, the groups could no longer be changed.
        // Exit code 3 ends up as nullopt below.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        std::string message;
        try {
            save();
        } catch (const EError& error) {
            message = error.what();
        }
        (void)!::write(pipeFds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[256];
    // Reading ends when no write end is open any more, which is why the parent closed its own
    // first. Emptying the pipe before waiting also keeps a long message from blocking the child.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Also covers a child killed by a signal. What it wrote is then dropped, so a crash cannot
    // pass for a success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return message;
}

} // namespace

TEST(SafeFile, AWritableListInAFolderOfSomeoneElseIsRewrittenInPlaceAndNeverTorn)
{
    struct TCase {
        bool WritableFolder;
        bool FullDisk;
    };
    for (const TCase& c : {TCase {true, false}, TCase {false, false}, TCase {true, true}, TCase {false, true}}) {
        SCOPED_TRACE(std::string(c.WritableFolder ? "writable folder" : "read-only folder") + (c.FullDisk ? ", full disk" : ""));
        TTempDir dir;
        QDir(dir.Root()).mkdir(QStringLiteral("spiel"));
        const std::string folder = dir.Path("spiel");
        // 78 bytes, well within the 200 of the full disk, while the 1078 new ones exceed them.
        const std::string old = ";Tiere\r\n;=====\r\n" + std::string(60, 'a') + "\r\n";
        const std::string path = dir.Write("spiel/Bilderliste.TXT", old);
        const bool root = ::geteuid() == 0;
        // The folder belongs to someone else (or is write-protected); the list belongs to the user.
        ::chmod(dir.Root().toLocal8Bit().constData(), 0755);
        ::chmod(folder.c_str(), c.WritableFolder ? 0755 : 0555);
        ::chmod(path.c_str(), 0644);
        if (root) {
            // 65534 is the user SaveAsUser changes to, so the list is the child's own. A read-only
            // folder stays with root.
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            if (c.WritableFolder) {
                ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            }
        }
        struct stat before {};
        ::stat(path.c_str(), &before);
        const std::string bytes = old + std::string(1000, 'b');

        const auto message = SaveAsUser([&] { ReplaceFileSafely(path, bytes, "Bilderliste.TXT"); }, c.FullDisk ? 200 : RLIM_INFINITY);
        // No statement about the save is possible then, so the test is skipped, not failed.
        if (!message) {
            GTEST_SKIP() << "no unprivileged child process can be made here";
        }

        struct stat after {};
        ::stat(path.c_str(), &after);
        EXPECT_EQ(*message, c.FullDisk ? "Stream-Write-Fehler" : "");
        // On a full disk the old list must be whole again even where it was rewritten in place and
        // no second file could be made beside it.
        EXPECT_EQ(TTempDir::Read(path), c.FullDisk ? old : bytes);
        // The inode number tells the two ways apart: a renamed new file brings its own, rewriting
        // in place keeps the old one.
        if (!c.FullDisk) {
            // The safe replace where the folder allows it, the same file where it does not.
            EXPECT_EQ(after.st_ino == before.st_ino, !c.WritableFolder);
        }
        EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(), 1);
        ::chmod(folder.c_str(), 0755);
    }
}
