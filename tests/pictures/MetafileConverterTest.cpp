// SPDX-License-Identifier: GPL-2.0-or-later
#include "Errors.h"
#include "Limits.h"
#include "MetafileConverter.h"
#include "Picture.h"
#include "PictureFixtures.h"
#include "TempDir.h"

#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLARINO_SANITIZER
#endif

using namespace pellarino;

namespace {

// Runs each test with the misbehaving converter in place of the real one.
class MetafileConverterTest : public TInTempDirTest {
protected:
    void SetUp() override
    {
        TInTempDirTest::SetUp();
        FReal = MetafileConverterPath();
        SetMetafileConverterPath(PELLARINO_MISBEHAVING_CONVERTER);
    }
    void TearDown() override
    {
        SetMetafileConverterPath(FReal);
        TInTempDirTest::TearDown();
    }

    // What the card shows of a metafile whose converter is told to do `what`.
    std::string FailureOfMisdeed(const std::string& name, const std::string& what)
    {
        Dir.Write(name, fixtures::Emf() + "PELLARINO-TEST:" + what);
        try {
            fixtures::Rendered(*LoadPicture(std::make_shared<TPictureStore>(), name), QSize(10, 10));
        } catch (const EError& error) {
            return error.what();
        }
        return "(shown)";
    }

private:
    std::string FReal;
};

} // namespace

TEST_F(MetafileConverterTest, AConverterThatMisbehavesGivesThePicturesMessage)
{
    const std::string written = Dir.Path("geschrieben.txt");
    const struct {
        const char* Name;
        std::string What;
        std::string Message;
    } cases[] = {
        {"schlaeft.emf", "schlafen", "Die Metadatei schlaeft.emf lässt sich nicht in angemessener Zeit lesen"},
        {"netz.emf", "netz", "Metadatei ist ungültig"},
        {"schreibt.emf", "schreiben:" + written, "Metadatei ist ungültig"},
        {"startet.emf", "ausfuehren", "Metadatei ist ungültig"},
        {"stuerzt.emf", "absturz", "Metadatei ist ungültig"},
#ifndef PELLARINO_SANITIZER
        // The sanitizers reserve address space of their own; the converter goes without the limit.
        {"speicher.emf", "speicher", "Metadatei ist ungültig"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureOfMisdeed(c.Name, c.What), c.Message) << c.What;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(written)));
    // The game goes on: the real converter still converts.
    SetMetafileConverterPath(PELLARINO_METAFILE_CONVERTER);
    Dir.Write("gut.emf", fixtures::Emf());
    EXPECT_NO_THROW(fixtures::Rendered(*LoadPicture(std::make_shared<TPictureStore>(), "gut.emf"), QSize(10, 10)));
}

TEST_F(MetafileConverterTest, TheConverterGetsOnlyItsPipesAMinimalEnvironmentAndItsLimits)
{
    std::string report;
    ASSERT_EQ(ConvertEmf("PELLARINO-TEST:umfeld", 10, 10, kMetafileTimeoutMs, report), TConvertResult::Ok);
    // Where Qt finds its plugins and the sanitizers' options go along where the game has them.
    std::string expected = "LC_ALL=C\nPATH=/usr/bin:/bin\n";
    for (const char* name : {"QT_PLUGIN_PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            expected += std::string(name) + "=" + value + "\n";
    expected += "fd: 0 1 2\ncpu: " + std::to_string(kMetafileCpuSeconds) + "\nfsize: 0\nas: ";
#ifdef PELLARINO_SANITIZER
    expected += "-1\n";
#else
    expected += std::to_string(kMetafileChildAddressSpace) + "\n";
#endif
    EXPECT_EQ(report, expected);
}

TEST_F(MetafileConverterTest, AConversionNoLongerWantedIsCalledOff)
{
    // Called off once the converter runs, which would sleep far beyond the test's own time
    // limit: only calling it off ends it.
    const std::atomic<bool> cancel{true};
    std::string svg = "leftover";
    EXPECT_EQ(ConvertEmf("PELLARINO-TEST:schlafen", 10, 10, 600000, svg, &cancel), TConvertResult::Cancelled);
    EXPECT_TRUE(svg.empty());
}

TEST_F(MetafileConverterTest, EveryEscapeIsRefusedInTheConvertersSandbox)
{
    // Files changed and removed, another process's memory read, a socket made through io_uring
    // or connected to the desktop's, signals, a namespace of its own: what a converter taken over
    // by a crafted metafile would try (see SandboxEscapes.cpp).
    std::string report;
    ASSERT_EQ(ConvertEmf("PELLARINO-TEST:ausbruch", 10, 10, kMetafileTimeoutMs, report), TConvertResult::Ok);
    EXPECT_EQ(report, "eingesperrt");
}

TEST(SandboxEscapesTest, EveryEscapeTriedInTheSandboxesSucceedsWithoutThem)
{
    // So a refusal inside is the sandbox's doing, not the system's.
    TTempDir dir;
    for (const char* helper : {PELLARINO_MISBEHAVING_CONVERTER, PELLARINO_MISBEHAVING_DECODER}) {
        const std::string command = "cd '" + dir.Root().toStdString() + "' && '" + helper + "' gegenprobe";
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string unchecked;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out))
            unchecked += buffer;
        EXPECT_EQ(::pclose(out), 0) << helper;
        EXPECT_EQ(unchecked, "\n") << helper << " could not even without a sandbox: " << unchecked;
    }
}
