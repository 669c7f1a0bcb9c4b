// SPDX-License-Identifier: GPL-2.0-or-later
#include "RegFileStore.h"
#include "TempDir.h"
#include "XdgFolders.h"

#include <QDir>
#include <QtGlobal>

#include <tuple>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace pellarino;

namespace {

// Sets environment variables for one test and puts the old values back after it.
class TEnvironment {
public:
    void Set(const char* name, const char* value)
    {
        // The old value is read before the change, with a flag for whether the variable was set at
        // all, so that an unset variable is not put back as an empty one.
        FOld.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        value ? qputenv(name, value) : qunsetenv(name);
    }
    ~TEnvironment()
    {
        // Backwards, because a variable may be set several times in one test. HOME is set four
        // times below: only its first record holds the value from before the test, so that one
        // must be applied last.
        for (auto it = FOld.rbegin(); it != FOld.rend(); ++it)
            std::get<2>(*it) ? qputenv(std::get<0>(*it), std::get<1>(*it)) : qunsetenv(std::get<0>(*it));
    }

private:
    // Name, old value, and whether it was set. Only the name's pointer is kept, so callers must
    // pass a string that outlives this object, as a literal does.
    std::vector<std::tuple<const char*, QByteArray, bool>> FOld;
};

} // namespace

TEST(XdgFolders, TheVariableCountsWhenItIsAnAbsolutePathElseTheDefaultBelowTheHomeFolder)
{
    const struct {
        const char* Variable;
        const char* Home;
        const char* Expected;
    } cases[] = {
        {"/data/anna", "/home/anna", "/data/anna"},
        {"", "/home/anna", "/home/anna/.local/share"},
        {"relative/path", "/home/anna", "/home/anna/.local/share"},
        {"/data/anna", "", "/data/anna"},
        // Without a home folder there is no folder at all, never one below the current folder.
        {"", "", ""},
        {"relative/path", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgFolder(c.Variable, c.Home, ".local/share"), c.Expected) << c.Variable << " | " << c.Home;
}

TEST(XdgFolders, EachFolderFollowsItsVariableAndAHomeThatIsNoAbsolutePathIsTheUsersEntry)
{
    TEnvironment environment;
    // Three cases at once: an absolute path is taken, an unset variable and a relative path both
    // give the default below HOME.
    environment.Set("HOME", "/home/anna");
    environment.Set("XDG_CONFIG_HOME", "/srv/konfig");
    environment.Set("XDG_CACHE_HOME", nullptr);
    environment.Set("XDG_DATA_HOME", "daten");
    EXPECT_EQ(UserConfigFolder(), "/srv/konfig");
    EXPECT_EQ(UserCacheFolder(), "/home/anna/.cache");
    EXPECT_EQ(UserDataFolder(), "/home/anna/.local/share");

    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    for (const char* home : {static_cast<const char*>(nullptr), "", "relativ"}) {
        // The object has already recorded HOME above; these further records are undone first when
        // it is destroyed.
        environment.Set("HOME", home);
        EXPECT_EQ(HomeFolder(), entry->pw_dir) << (home ? home : "(unset)");
        EXPECT_EQ(UserCacheFolder(), std::string(entry->pw_dir) + "/.cache");
    }
}

TEST(XdgFolders, WithoutAConfigurationFolderNoSettingsFileIsWrittenBelowTheCurrentFolder)
{
    TTempDir dir;
    const QString before = QDir::currentPath();
    // The current folder becomes an empty one, so that a file written by a relative path would be
    // seen in it.
    ASSERT_TRUE(QDir::setCurrent(dir.Root()));
    TRegFileStore store("");
    EXPECT_FALSE(store.OpenKey());
    store.CloseKey();
    // Hidden entries are listed too, since a settings file may well begin with a dot.
    EXPECT_TRUE(QDir(dir.Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QDir::setCurrent(before);
}
