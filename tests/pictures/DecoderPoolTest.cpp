// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderHelper.h"
#include "ThreadPriority.h"
#include "Errors.h"
#include "Picture.h"
#include "PictureFixtures.h"
#include "TempDir.h"

#include <dirent.h>
#include <poll.h>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLARINO_SANITIZER
#endif

using namespace pellarino;

namespace {

struct THelper {
    pid_t Pid;
    int Nice;
};

// The processes of this test program that run the given executable.
std::vector<THelper> Helpers(const std::string& executable)
{
    std::vector<THelper> found;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return found;
    while (const dirent* entry = ::readdir(processes)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        char target[4096];
        const ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
        std::string stat;
        if (FILE* f = std::fopen(("/proc/" + pid + "/stat").c_str(), "r")) {
            char buffer[1024];
            stat.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
            std::fclose(f);
        }
        // After the name in parentheses: state, parent (the fourth field) ... nice (the 19th).
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::vector<std::string> field{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
        const bool mine = field.size() > 16 && std::atol(field[1].c_str()) == ::getpid();
        if (mine && n > 0 && std::string(target, static_cast<std::size_t>(n)) == executable)
            found.push_back({static_cast<pid_t>(std::atol(pid.c_str())), std::atoi(field[16].c_str())});
    }
    ::closedir(processes);
    return found;
}

std::vector<int> HelperNiceness(const std::string& executable)
{
    std::vector<int> niceness;
    for (const THelper& helper : Helpers(executable))
        niceness.push_back(helper.Nice);
    return niceness;
}

int HelpersRunning(const std::string& executable)
{
    return static_cast<int>(Helpers(executable).size());
}

// The descriptors this process holds.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            count += entry->d_name[0] != '.';
        ::closedir(fds);
    }
    return count;
}

std::string FailureOf(const TPictureStorePtr& store, const std::string& name)
{
    try {
        const auto rendered = fixtures::Rendered(*LoadPicture(store, name), QSize(20, 20));
        return rendered ? "(drawn)" : "(nothing)";
    } catch (const EError& error) {
        return error.what();
    }
}

class DecoderPoolTest : public TInTempDirTest {
protected:
    void SetUp() override
    {
        TInTempDirTest::SetUp();
        SetDecoderHelperPath(PELLARINO_MISBEHAVING_DECODER);
        // A helper that spins is given up after a moment instead of the game's forty seconds.
        SetDecoderDeadline(1500);
    }
    void TearDown() override
    {
        SetDecoderHelperPath(PELLARINO_DECODER_HELPER);
        SetDecoderDeadline(40000);
        TInTempDirTest::TearDown();
    }
};

} // namespace

TEST_F(DecoderPoolTest, AHelperThatMisbehavesFailsItsPictureAndTheNextPictureShows)
{
    const std::string photo = fixtures::Encoded(fixtures::Pattern(64, 48, Qt::darkGreen), "png");
    const std::string damaged = "Das Bild „%s“ (PNG-Grafik) ist beschädigt oder unvollständig";
    const auto named = [&](const std::string& message, const std::string& name) {
        std::string out = message;
        if (const auto at = out.find("%s"); at != std::string::npos)
            out.replace(at, 2, name);
        return out;
    };
    const struct {
        const char* What;
        std::string Message; // %s: the file's name
    } cases[] = {
        {"absturz", damaged},                                            // it crashes
        {"schleife", "Das Bild %s lässt sich nicht in angemessener Zeit lesen"}, // it spins
        {"ende", damaged},                                               // it ends without an answer
        {"muell", damaged},                                              // it answers garbage
        {"falschgroesse", damaged},                                      // more pixels than it passed
        {"unversiegelt", damaged},                                       // pixels it could still change
        {"zweifd", damaged},                                             // pixels with a second descriptor
        {"fehlermitfd", damaged},                                        // a failure that passes a descriptor
        {"ausbruch", "eingesperrt"},                                     // a file, a socket, a process: all refused
#ifndef PELLARINO_SANITIZER
        // The sanitizers reserve address space of their own; the helper goes without the limit.
        {"speicher", damaged},                                           // it allocates without end
#endif
    };
    const auto store = std::make_shared<TPictureStore>();
    // The first helper's own descriptors are there before the count.
    Dir.Write("vorher.png", photo);
    ASSERT_EQ(FailureOf(store, "vorher.png"), "(drawn)");
    const int descriptors = OpenDescriptors();
    for (const auto& c : cases) {
        const std::string name = std::string(c.What) + ".png";
        // A sound PNG: the helper's misdeed, not the file, is what fails it.
        Dir.Write(name, photo + "PELLARINO-TEST:" + c.What + ".");
        EXPECT_EQ(FailureOf(store, name), named(c.Message, name)) << c.What;
        // The game goes on: the next picture shows.
        const std::string next = std::string("danach-") + c.What + ".png";
        Dir.Write(next, photo);
        EXPECT_EQ(FailureOf(store, next), "(drawn)") << c.What;
    }
    // Nothing a helper passed stayed open in the game (each helper that misbehaved was replaced
    // by one, which holds as many as the first).
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // Those that misbehaved were ended; the ones left (a helper is kept warm) go with the game
    // (here: with the pool's change of helper).
    EXPECT_GE(HelpersRunning(PELLARINO_MISBEHAVING_DECODER), 1);
    SetDecoderHelperPath(PELLARINO_DECODER_HELPER);
    EXPECT_EQ(HelpersRunning(PELLARINO_MISBEHAVING_DECODER), 0);
}

TEST_F(DecoderPoolTest, EveryKindIsDecodedInTheSandboxedHelper)
{
    // The real helper, which may open no file: each kind still decodes from what it is handed.
    SetDecoderHelperPath(PELLARINO_DECODER_HELPER);
    const QImage image = fixtures::Pattern(48, 32, QColor(0x66BB6A));
    const std::pair<std::string, std::string> files[] = {
        {"a.jpg", fixtures::Jpeg(image)},         {"a.png", fixtures::Encoded(image, "png")},
        {"a.gif", fixtures::Gif(image)},          {"a.bmp", fixtures::Bmp(image)},
        {"a.ico", fixtures::Ico(image)},          {"a.tif", fixtures::Encoded(image, "tiff")},
        {"a.webp", fixtures::Encoded(image, "webp")}, {"a.heic", fixtures::Heif(image)},
        {"a.avif", fixtures::Heif(image, true)},
    };
    const auto store = std::make_shared<TPictureStore>();
    for (const auto& [name, bytes] : files) {
        Dir.Write(name, bytes);
        EXPECT_EQ(FailureOf(store, name), "(drawn)") << name;
    }
}

TEST_F(DecoderPoolTest, AHelperTheWorkAheadNeedsRunsAtTheGamesPriority)
{
    // Started for a thread of the lowest priority, a helper would serve a turned card at that
    // priority later: the pool's own thread starts it.
    SetDecoderHelperPath(PELLARINO_DECODER_HELPER); // no helper left
    PrepareDecoderHelpers();                        // as the window does
    Dir.Write("voraus.png", fixtures::Encoded(fixtures::Pattern(32, 24, Qt::darkBlue), "png"));
    std::string failure;
    std::thread ahead([&] {
        RunThisThreadAtLowestPriority();
        failure = FailureOf(std::make_shared<TPictureStore>(), "voraus.png");
    });
    ahead.join();
    EXPECT_EQ(failure, "(drawn)");
    const std::vector<int> niceness = HelperNiceness(PELLARINO_DECODER_HELPER);
    ASSERT_FALSE(niceness.empty());
    for (const int nice : niceness)
        EXPECT_EQ(nice, 0);
}

TEST_F(DecoderPoolTest, WarmingStartsHelpersBeforeAnyPictureAsksForOne)
{
    SetDecoderHelperPath(PELLARINO_DECODER_HELPER); // no helper left
    ASSERT_EQ(HelpersRunning(PELLARINO_DECODER_HELPER), 0);
    PrepareDecoderHelpers();
    WarmDecoderHelpers(); // returns at once: the pool's thread starts them
    for (int waited = 0; waited < 1000 && HelpersRunning(PELLARINO_DECODER_HELPER) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(HelpersRunning(PELLARINO_DECODER_HELPER), 1);
    Dir.Write("warm.png", fixtures::Encoded(fixtures::Pattern(32, 24, Qt::darkRed), "png"));
    EXPECT_EQ(FailureOf(std::make_shared<TPictureStore>(), "warm.png"), "(drawn)");
}

TEST_F(DecoderPoolTest, IdleHelpersThatWereKilledCostNoPicture)
{
    // The system's out-of-memory killer picks exactly the helpers that decoded the largest photos,
    // while they wait for the next task.
    SetDecoderHelperPath(PELLARINO_DECODER_HELPER);
    const auto store = std::make_shared<TPictureStore>();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            const std::string name = "bild" + std::to_string(round) + "-" + std::to_string(i) + ".png";
            Dir.Write(name, fixtures::Encoded(fixtures::Pattern(40, 30, QColor::fromHsv(i * 60, 200, 200)), "png"));
            EXPECT_EQ(FailureOf(store, name), "(drawn)") << name;
        }
        const std::vector<THelper> idle = Helpers(PELLARINO_DECODER_HELPER);
        ASSERT_FALSE(idle.empty());
        for (const THelper& helper : idle) {
            const int end = static_cast<int>(::syscall(SYS_pidfd_open, helper.Pid, 0));
            ASSERT_GE(end, 0);
            ASSERT_EQ(::kill(helper.Pid, SIGKILL), 0);
            pollfd gone{end, POLLIN, 0};
            ASSERT_EQ(::poll(&gone, 1, 10000), 1);
            ::close(end);
        }
    }
}

TEST_F(DecoderPoolTest, AHelperThatIsMissingOrDoesNotStartIsNamedAndTheNextPictureShows)
{
    Dir.Write("rot.png", fixtures::Encoded(fixtures::Pattern(16, 12, Qt::red), "png"));
    Dir.Write("kein-programm", "kein Programm");
    const struct {
        std::string Helper;
        const char* Message;
    } cases[] = {
        {Dir.Path("fehlt"), "das Programm pellarino-decoder fehlt"},
        {Dir.Path("kein-programm"), "das Programm pellarino-decoder lässt sich nicht starten"},
    };
    for (const auto& c : cases) {
        SetDecoderHelperPath(c.Helper);
        EXPECT_EQ(FailureOf(std::make_shared<TPictureStore>(), "rot.png"),
                  std::string("Das Bild „rot.png“ (PNG-Grafik) kann nicht gezeigt werden: ") + c.Message)
            << c.Helper;
        SetDecoderHelperPath(PELLARINO_DECODER_HELPER);
        EXPECT_EQ(FailureOf(std::make_shared<TPictureStore>(), "rot.png"), "(drawn)") << c.Helper;
    }
}
