/*
 * Checks how the program settings are read from the machine-wide and the user's store and which of
 * them are written back. The fixture fills the files through machine() and user(), runs
 * ReadConfiguration() or WriteConfiguration(), and then inspects either the public fields or the
 * user's store directly. The printer is no field: reading returns it and writing takes it as an
 * argument, both as an optional. Files must be in place before the first read, or the store has to
 * be reset.
 */
#include "termora/model/ProgramConfiguration.h"

#include "platform/AppBase.h"
#include "platform/ProfileStore.h"
#include "testsupport/ConfigSandbox.h"

#include <gtest/gtest.h>

namespace {

using platform::ProfileStore;
using Hive = ProfileStore::Hive;

class ProgramConfigurationTest : public ::testing::Test
{
protected:
    // Fails if the sandbox returns an empty result for the file. An ASSERT in a helper leaves just
    // the helper, so the test goes on after reporting it.
    void machine(const QByteArray& lines)
    {
        ASSERT_FALSE(m_sandbox.writeMachineFile(m_sandbox.site(), "[Configuration]\n" + lines)
                         .isEmpty());
    }
    void user(const QByteArray& lines) { m_sandbox.writeUserFile("[Configuration]\n" + lines); }
    // Looks in the user's store alone, so a machine-wide value doesn't appear as saved. No value
    // means the name isn't stored, which differs from a stored empty text.
    std::optional<QString> userText(const QString& name)
    {
        return ProfileStore::instance().readString(Hive::User, "Configuration", name);
    }
    std::optional<std::uint32_t> userNumber(const QString& name)
    {
        return ProfileStore::instance().readNumber(Hive::User, "Configuration", name);
    }

    // Declared first, so the sandbox is set up before the application and the configuration and
    // outlives both.
    ConfigSandbox m_sandbox;
    platform::AppBase m_app;
    ProgramConfiguration m_config;
};

TEST_F(ProgramConfigurationTest, NothingStoredGivesTheDefaults)
{
    EXPECT_FALSE(m_config.ReadConfiguration());
    EXPECT_EQ(m_config.scriptExtension, "txt");
    EXPECT_EQ(m_config.logExtension, "log");
    EXPECT_EQ(m_config.maximumSessions, 99);
    EXPECT_EQ(m_config.preferences, 61u);
    EXPECT_TRUE(m_config.defaultCodePage.isEmpty());
    EXPECT_TRUE(m_config.sessionName.isEmpty());

    // Defaults are not written, except the code page (always) and the preferences, which no
    // policy value holds yet.
    m_config.WriteConfiguration(std::nullopt);
    // The name is stored with an empty text; a missing one would give no value and fail.
    EXPECT_EQ(userText("DefaultCodePage"), QString(""));
    EXPECT_EQ(userNumber("Preferences"), 61u);
    EXPECT_FALSE(userText("ScriptExtension"));
    EXPECT_FALSE(userText("LogExtension"));
    EXPECT_FALSE(userText("SessionName"));
    EXPECT_FALSE(userNumber("MaximumSessions"));
    EXPECT_FALSE(userText("Printer"));
}

TEST_F(ProgramConfigurationTest, MachineWideMaximumSessionsIsReadAndSavedForTheUser)
{
    machine("MaximumSessions=dword:00000014\n");
    m_config.ReadConfiguration();
    EXPECT_EQ(m_config.maximumSessions, 20);
    m_config.WriteConfiguration(std::nullopt);
    // 20 (0x14) differs from the default 99, and that is enough to save it for the user, even
    // though it came from the machine-wide file.
    EXPECT_EQ(userNumber("MaximumSessions"), 20u);
}

// Accepted values run from 1 to 99, and anything outside gives 99, not the nearest limit: 0
// doesn't become 1. A valid user value goes before the machine-wide one, as 5 before 20 in the
// first case.
TEST_F(ProgramConfigurationTest, MaximumSessionsOutsideTheSlotsTakesTheDefault)
{
    struct Case
    {
        QByteArray user;
        QByteArray machine;
        int expected;
    };
    const Case cases[] = {
        {"MaximumSessions=dword:00000005\n", "MaximumSessions=dword:00000014\n", 5},
        {"MaximumSessions=dword:00000000\n", "", 99},
        {"MaximumSessions=dword:00000096\n", "", 99},       // 150
        {"MaximumSessions=dword:fffffff0\n", "", 99},       // -16
        {"MaximumSessions=dword:ffffffff\n", "MaximumSessions=dword:00000063\n", 99},
        {"", "MaximumSessions=dword:000003e8\n", 99},       // 1000
        {"", "MaximumSessions=dword:00000001\n", 1},
    };
    for (const Case& c : cases) {
        // A sandbox of its own per case, so values from one case can't leak into the next. The
        // configuration is new as well and starts from its defaults.
        ConfigSandbox sandbox;
        sandbox.writeUserFile("[Configuration]\n" + c.user);
        if (!c.machine.isEmpty())
            sandbox.writeMachineFile(sandbox.site(), "[Configuration]\n" + c.machine);
        ProgramConfiguration config;
        config.ReadConfiguration();
        EXPECT_EQ(config.maximumSessions, c.expected) << c.user.constData() << c.machine.constData();
    }
}

// Preferences follow another rule than the maximum of sessions: they are compared with the
// machine-wide value, here 0x3d or 61, and stay out of the user's store while equal. Adding the
// bit 0x100 gives 317, which differs and is written.
TEST_F(ProgramConfigurationTest, MachineWidePreferencesAreNotCopiedToTheUser)
{
    machine("Preferences=dword:0000003d\n");
    m_config.ReadConfiguration();
    EXPECT_EQ(m_config.preferences, 61u);
    m_config.WriteConfiguration(std::nullopt);
    EXPECT_FALSE(userNumber("Preferences"));

    m_config.preferences |= ProgramConfiguration::kAlwaysOnTop;
    m_config.WriteConfiguration(std::nullopt);
    EXPECT_EQ(userNumber("Preferences"), 61u | 0x100u);
}

TEST_F(ProgramConfigurationTest, UserValuesWinAndTheCodePageFallsBackWhenEmpty)
{
    machine("DefaultCodePage=\"cp037.cpg\"\nPreferences=dword:00000001\n");
    user("ScriptExtension=\"tms\"\nLogExtension=\"trc\"\nSessionName=\"Host A\"\n"
         "Preferences=dword:00000004\nDefaultCodePage=\"\"\n");
    EXPECT_FALSE(m_config.ReadConfiguration());
    // An empty text of the user counts as no choice for the code page, so the machine-wide one is
    // taken. The preferences show the normal order, with the user's 4 before 1.
    EXPECT_EQ(m_config.defaultCodePage, "cp037.cpg");
    EXPECT_EQ(m_config.scriptExtension, "tms");
    EXPECT_EQ(m_config.logExtension, "trc");
    EXPECT_EQ(m_config.sessionName, "Host A");
    EXPECT_EQ(m_config.preferences, 4u);

    user("DefaultCodePage=\"cp273.cpg\"\n");
    // The store has already been read, so it must be reset for the new file content to be seen.
    ProfileStore::reset();
    m_config.ReadConfiguration();
    EXPECT_EQ(m_config.defaultCodePage, "cp273.cpg");
}

TEST_F(ProgramConfigurationTest, SessionNameKeepsTheCurrentValueWhenNoneIsStored)
{
    m_config.sessionName = "Current";
    m_config.ReadConfiguration();
    EXPECT_EQ(m_config.sessionName, "Current");
}

TEST_F(ProgramConfigurationTest, ChangedValuesAreWrittenAndReadBack)
{
    m_config.sessionName = "Prod";
    m_config.defaultCodePage = "cp500.cpg";
    m_config.scriptExtension = "TXT";   // differs from "txt": the comparison is exact
    m_config.logExtension = "out";
    m_config.maximumSessions = 12;
    m_config.preferences = 0x4021;
    m_config.WriteConfiguration(PrinterChoice{"Laser, 2nd floor", true, 15});
    EXPECT_EQ(userText("Printer"), "Laser, 2nd floor,1,15");

    // A second object starts from the defaults, so the changed values can only come from the
    // store.
    ProgramConfiguration back;
    back.ReadConfiguration();
    EXPECT_EQ(back.sessionName, "Prod");
    EXPECT_EQ(back.defaultCodePage, "cp500.cpg");
    EXPECT_EQ(back.scriptExtension, "TXT");
    EXPECT_EQ(back.logExtension, "out");
    EXPECT_EQ(back.maximumSessions, 12);
    EXPECT_EQ(back.preferences, 0x4021u);
}

// The text is split at commas into name, orientation and tray, and parts after the third are
// ignored. Any number but 0 sets the orientation, so 2 counts as true, while "yes" is no number
// and gives false. The tray keeps its low 16 bits: 70000 becomes 4464 and -1 becomes 65535. A tray
// that is missing, too large to parse or followed by letters gives 0. Without a name there is no
// printer at all.
TEST_F(ProgramConfigurationTest, PrinterValueIsParsedIntoNameOrientationAndTray)
{
    struct Case
    {
        QString value;
        std::optional<PrinterChoice> expected;
    };
    const Case cases[] = {
        {"Laser,1,15", PrinterChoice{"Laser", true, 15}},
        {"Laser", PrinterChoice{"Laser", false, 0}},
        {"Laser,0,7,extra", PrinterChoice{"Laser", false, 7}},
        {"Laser,yes,", PrinterChoice{"Laser", false, 0}},
        {"Laser,2,70000", PrinterChoice{"Laser", true, 70000 & 0xFFFF}},
        {"Laser,0,-1", PrinterChoice{"Laser", false, 0xFFFF}},
        {"Laser,0,99999999999", PrinterChoice{"Laser", false, 0}},
        {"Laser,0,15x", PrinterChoice{"Laser", false, 0}},
        {",1,15", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramConfiguration::ParsePrinter(c.value), c.expected) << c.value.toStdString();

    user("Printer=\"Laser,1,15\"\n");
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(m_config.ReadConfiguration(), (PrinterChoice{"Laser", true, 15}));
}

} // namespace
