/*
 * Checks how XdgFolders turns environment variables into folders: each table row puts its value in
 * place through an EnvironmentGuard, then compares the answer of a call made while that guard
 * lives.
 */
#include "platform/XdgFolders.h"
#include "testsupport/EnvironmentGuard.h"

#include <QByteArray>
#include <QDir>
#include <gtest/gtest.h>

#include <optional>

using platform::XdgFolders;

namespace {


TEST(XdgFoldersTest, AbsoluteVariablesCountElseTheDefaultsBelowHome)
{
    struct Case
    {
        const char* what;
        std::optional<QByteArray> value;   // of XDG_CONFIG_HOME and XDG_DATA_HOME alike
        QString configHome;
        QString dataHome;
    };
    // An absolute value is expected back unchanged, with no subfolder added.
    const Case cases[] = {
        {"set", QByteArray("/x/y"), "/x/y", "/x/y"},
        {"unset", std::nullopt, "/home/someone/.config", "/home/someone/.local/share"},
        {"empty", QByteArray(""), "/home/someone/.config", "/home/someone/.local/share"},
        {"relative", QByteArray("x/y"), "/home/someone/.config", "/home/someone/.local/share"},
    };
    // Pins the home folder, so the expected defaults don't depend on the account running the test.
    EnvironmentGuard home("HOME", QByteArray("/home/someone"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvironmentGuard config("XDG_CONFIG_HOME", c.value);
        EnvironmentGuard data("XDG_DATA_HOME", c.value);
        EXPECT_EQ(XdgFolders::configHome(), c.configHome);
        EXPECT_EQ(XdgFolders::dataHome(), c.dataHome);
    }
}

TEST(XdgFoldersTest, ConfigDirsKeepTheAbsoluteEntriesInOrder)
{
    struct Case
    {
        std::optional<QByteArray> value;
        QStringList folders;
    };
    // "relative::/a:" splits into "relative", "", "/a" and ""; only "/a" is absolute. With no
    // absolute entry left, /etc/xdg is expected.
    const Case cases[] = {
        {QByteArray("/b:/a"), {"/b", "/a"}},
        {QByteArray("relative::/a:"), {"/a"}},
        {QByteArray("relative"), {"/etc/xdg"}},
        {QByteArray(""), {"/etc/xdg"}},
        {std::nullopt, {"/etc/xdg"}},
    };
    for (const Case& c : cases) {
        // The temporary QByteArray lives until this statement ends, long enough for the trace to
        // copy its text.
        SCOPED_TRACE(c.value.value_or("<unset>").constData());
        EnvironmentGuard dirs("XDG_CONFIG_DIRS", c.value);
        EXPECT_EQ(XdgFolders::configDirs(), c.folders);
    }
}

} // namespace
