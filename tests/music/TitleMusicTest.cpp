// SPDX-License-Identifier: GPL-2.0-or-later
#include "Errors.h"
#include "TempDir.h"
#include "TitleMusic.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace pellarino;

namespace {

// The piece plays on SDL's own audio thread; the tests wait for it to get somewhere.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// With SDL's "disk" driver the mixed sound goes to a file, faster than real time. The frames
// that are exactly zero are the mixer's silence while the piece is stopped or over; what is
// left is the piece as it was heard.
class TListener {
public:
    explicit TListener(const TTempDir& dir) : FFile(dir.Path("gehoert.raw"))
    {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", FFile.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    ~TListener() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Seconds of sound heard (16-bit stereo at 44.1 kHz).
    double HeardSeconds() const
    {
        const std::string raw = TTempDir::Read(FFile);
        std::size_t frames = 0;
        for (std::size_t i = 0; i + 4 <= raw.size(); i += 4)
            frames += raw.compare(i, 4, std::string(4, '\0')) != 0;
        return static_cast<double>(frames) / 44100.0;
    }

private:
    std::string FFile;
};

bool AtEnd(const ITitleMusic& music)
{
    return music.State() == TMusicState::Stopped && music.Position() >= music.Length();
}

} // namespace

TEST(TitleMusic, APieceThatCannotBeOpenedFailsWithTheDecodersText)
{
    TTempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"fehlt.mp3", ""}, {"leer.mp3", "-"}, {"text.mp3", "Das ist keine Musik, nur Text.\r\n"}};
    for (const auto& [name, bytes] : cases) {
        if (!bytes.empty())
            dir.Write(name, bytes == "-" ? std::string() : bytes);
        std::string direct;
        try {
            OpenTitleMusic(dir.Path(name));
            ADD_FAILURE() << name;
        } catch (const EError& error) {
            EXPECT_EQ(error.Kind(), "EMCIDeviceError") << name;
            EXPECT_FALSE(std::string(error.what()).empty()) << name;
            direct = error.what();
        }
        // Opened ahead on the stand-in, it fails alike, when the piece is asked for.
        auto ahead = OpenTitleMusicAhead(dir.Path(name));
        try {
            ahead();
            ADD_FAILURE() << name;
        } catch (const EError& error) {
            EXPECT_EQ(error.Kind(), "EMCIDeviceError") << name;
            EXPECT_EQ(std::string(error.what()), direct) << name;
        }
    }
    // Neither is opened: a FIFO would block the start, a folder is no piece.
    ASSERT_EQ(::mkfifo(dir.Path("fifo.mp3").c_str(), 0600), 0);
    QDir(dir.Root()).mkdir(QStringLiteral("ordner.mp3"));
    for (const std::string name : {"fehlt.mp3", "fifo.mp3", "ordner.mp3"}) {
        try {
            OpenTitleMusic(dir.Path(name));
            ADD_FAILURE() << name;
        } catch (const EError& error) {
            EXPECT_EQ(std::string(error.what()), "Couldn't open '" + dir.Path(name) + "'");
        }
    }
}

TEST(TitleMusic, TheSamplePieceOpensStoppedAtItsStart)
{
    const auto music = OpenTitleMusic(PELLARINO_SAMPLE_MUSIC);
    EXPECT_EQ(music->State(), TMusicState::Stopped);
    EXPECT_EQ(music->Position(), 0.0);
    EXPECT_GT(music->Length(), 5.0);
    music->Stop(); // stopping a piece that is not playing changes nothing
    EXPECT_EQ(music->State(), TMusicState::Stopped);
    music->Close();
    EXPECT_EQ(music->State(), TMusicState::NotOpen);
}

TEST(TitleMusic, ThePieceIsHeardOnceWhenStoppedAndStartedAgainOrStartedWhilePlaying)
{
    double whole = 0;
    {
        TTempDir dir;
        TListener listener(dir);
        auto music = OpenTitleMusic(PELLARINO_SAMPLE_MUSIC);
        music->Start();
        ASSERT_TRUE(WaitUntil([&] { return AtEnd(*music); }));
        music->Close();
        whole = listener.HeardSeconds();
        EXPECT_NEAR(whole, music->Length(), 0.5);
    }
    {
        // "Musik" off in mid-piece and on again continues where it stopped.
        TTempDir dir;
        TListener listener(dir);
        auto music = OpenTitleMusic(PELLARINO_SAMPLE_MUSIC);
        music->Start();
        ASSERT_TRUE(WaitUntil([&] { return music->Position() > 2.0; }));
        music->Stop();
        const double stoppedAt = music->Position();
        EXPECT_EQ(music->State(), TMusicState::Stopped);
        EXPECT_LT(stoppedAt, music->Length());
        music->Start();
        // A second start while it plays does not restart it.
        ASSERT_TRUE(WaitUntil([&] { return music->Position() > stoppedAt + 2.0; }));
        music->Start();
        ASSERT_TRUE(WaitUntil([&] { return AtEnd(*music); }));
        music->Close();
        EXPECT_NEAR(listener.HeardSeconds(), whole, 0.3);
    }
}

TEST(TitleMusic, APieceOpenedAheadIsSilentUntilItMovesToTheDeviceWithItsPositionAndState)
{
    for (const bool playing : {true, false}) {
        TTempDir dir;
        TListener listener(dir);
        auto open = OpenTitleMusicAhead(PELLARINO_SAMPLE_MUSIC);
        auto music = open();
        EXPECT_EQ(music->State(), TMusicState::Stopped);
        music->Seek(2.0);
        if (playing) {
            music->Start();
            EXPECT_EQ(music->State(), TMusicState::Playing);
        }
        music->UseSoundDevice();
        EXPECT_EQ(music->State(), playing ? TMusicState::Playing : TMusicState::Stopped) << playing;
        EXPECT_GE(music->Position(), 2.0) << playing;
        if (!playing)
            music->Start();
        ASSERT_TRUE(WaitUntil([&] { return AtEnd(*music); }));
        const double length = music->Length();
        music->Close();
        // Heard only on the device, from where the stand-in had got to.
        const double heard = listener.HeardSeconds();
        EXPECT_GT(heard, 0.0) << playing;
        EXPECT_LE(heard, length - 2.0 + 0.3) << playing;
        // Asked for twice: there is only one piece.
        EXPECT_THROW(open(), EError);
    }
}

TEST(TitleMusic, AfterItsEndThePieceStaysSilentUntilStartedFromTheBeginning)
{
    TTempDir dir;
    TListener listener(dir);
    auto music = OpenTitleMusic(PELLARINO_SAMPLE_MUSIC);
    std::vector<Qt::HANDLE> ends;
    music->SetFinishedHandler([&] { ends.push_back(QThread::currentThreadId()); });
    music->Start();
    ASSERT_TRUE(WaitUntil([&] { return AtEnd(*music); }));
    // The end is told on the thread that uses the piece, in its event loop.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return !ends.empty();
    }));
    EXPECT_EQ(ends, std::vector<Qt::HANDLE>{QThread::currentThreadId()});
    EXPECT_EQ(music->Position(), music->Length());
    music->Stop();
    music->Start();
    EXPECT_EQ(music->State(), TMusicState::Playing);
    ASSERT_TRUE(WaitUntil([&] { return AtEnd(*music); }));
    const double length = music->Length();
    music->Close();
    EXPECT_NEAR(listener.HeardSeconds(), 2 * length, 0.6);
}

TEST(TitleMusic, MovingToTheEndTellsTheEndOnce)
{
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        auto music = OpenTitleMusic(PELLARINO_SAMPLE_MUSIC);
        int ends = 0;
        music->SetFinishedHandler([&] { ++ends; });
        if (playing) {
            music->Start();
            ASSERT_EQ(music->State(), TMusicState::Playing);
        }
        music->Seek(music->Length());
        EXPECT_EQ(ends, 1);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(AtEnd(*music));
    }
}
