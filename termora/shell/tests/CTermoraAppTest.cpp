/*
 * Tests the application object without a frame or InitInstance(): settings in INI files and in the
 * profile store, policies, reports of failed writes, the choice of the data folder, file lookups,
 * version and error texts. The fixture points the XDG variables into a temporary folder, so a test
 * can lay out the user hive, the machine hive and the per-user data folder beforehand. Message
 * boxes are answered by ScriptedMessageBoxes, whose recorded requests are then compared. The data
 * path is settled once for each application object, so tests that try several settings make a new
 * object for each.
 */
#include "termora/shell/CTermoraApp.h"

#include "common/CommonStrings.h"
#include "common/ErrorText.h"
#include "platform/ProfileStore.h"
#include "platform/StringTable.h"
#include "termora/model/StoreStrings.h"
#include "termora/shell/TermoraStrings.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/KeptFolderOwners.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <ostream>

// Readable failures.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using platform::ProfileStore;

namespace {

// Makes the parent folder first, so tests can name files in folders that do not exist yet. The
// content reaches the disk when the QFile is destroyed at the end. A failed ASSERT leaves this
// helper alone, not the test that called it.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// Makes a folder the process's current folder for the life of the object.
class ScopedCurrentFolder
{
public:
    // The old folder is read in the initializer list, before the body changes it. Nested objects
    // are destroyed in reverse order, so each puts back the folder it found.
    explicit ScopedCurrentFolder(const QString& folder) : m_old(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// Each test gets its own settings hives and per-user data folder, an empty current folder and a
// fresh application object.
class CTermoraAppTest : public ::testing::Test
{
protected:
    // gtest calls this once before the suite's first test, so the tables are installed by the time
    // SetUp() builds an application object.
    static void SetUpTestSuite()
    {
        InstallTermoraStringTables();
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // These four exist at the start of a test; the two folders below dataHome() that make up
        // perUserDataFolder() do not, which the tests of its creation depend on.
        QDir().mkpath(configHome());
        QDir().mkpath(machineConfig());
        QDir().mkpath(dataHome());
        QDir().mkpath(work());
        // The environment guards are members, set before this runs, so a store opened after the
        // reset finds the hives under this test's m_root.
        ProfileStore::reset();
        m_app = std::make_unique<CTermoraApp>();
    }

    void TearDown() override
    {
        // The application goes before the store is reset. Both happen while the guards still hold,
        // since members are destroyed after TearDown().
        m_app.reset();
        ProfileStore::reset();
    }

    // root(), work() and perUserDataFolder() end in a slash, so a file name can be appended
    // directly; configHome(), machineConfig() and dataHome() do not. The last three must name the
    // same folders as the environment guards below.
    QString root() const { return m_root.path() + QStringLiteral("/"); }
    QString configHome() const { return root() + QStringLiteral("config"); }
    QString machineConfig() const { return root() + QStringLiteral("xdg"); }
    QString dataHome() const { return root() + QStringLiteral("data"); }
    QString work() const { return root() + QStringLiteral("work/"); }
    QString perUserDataFolder() const { return dataHome() + QStringLiteral("/Orvane/Termora/"); }

    // The machine hive is read only for the program: tests write its file by hand.
    // Each write gets a later modification time, so a file of the same size is never taken for
    // the one read before.
    void writeMachineHive(const QByteArray& content)
    {
        const QString path = machineConfig() + QStringLiteral("/Orvane/Termora.ini");
        writeFile(path, content);
        // ReadWrite without Truncate keeps the content just written; setFileTime() needs the file
        // open. The first write is stamped one second ahead of the clock, the second two seconds,
        // and so on, so two writes within one second still differ.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(++m_machineWrites),
                                     QFileDevice::FileModificationTime));
    }
    void setUserNumber(const QString& name, std::uint32_t value)
    {
        // Goes straight to the user hive, past the application. The store returns 0 for success,
        // the reverse of the application's own WriteProfile functions, which return 0 for failure.
        ASSERT_EQ(ProfileStore::instance().writeNumber(QStringLiteral("Configuration"), name, value),
                  0);
    }
    void setUserText(const QString& name, const QString& value)
    {
        ASSERT_EQ(ProfileStore::instance().writeString(QStringLiteral("Configuration"), name, value),
                  0);
    }

    // The order of the members counts. The guards and the current folder use m_root.path(), so
    // m_root is built first and removed last, after the environment and the current folder have
    // been put back. m_app is declared after them and is already empty by then.
    QTemporaryDir m_root;
    EnvironmentGuard m_configEnv{"XDG_CONFIG_HOME", m_root.path() + QStringLiteral("/config")};
    EnvironmentGuard m_dirsEnv{"XDG_CONFIG_DIRS", m_root.path() + QStringLiteral("/xdg")};
    EnvironmentGuard m_dataEnv{"XDG_DATA_HOME", m_root.path() + QStringLiteral("/data")};
    ScopedCurrentFolder m_current{m_root.path()};
    std::unique_ptr<CTermoraApp> m_app;
    int m_machineWrites = 0;
};

// --- Profile functions ---------------------------------------------------------------------------

TEST_F(CTermoraAppTest, IniValueLongerThanFirstBufferIsReadWhole)
{
    const QString ini = work() + QStringLiteral("profile.tsp");
    // 303 characters, with END as a mark: a value cut at a buffer's end would lose it.
    const QString longValue = QString(300, QLatin1Char('x')) + QStringLiteral("END");
    writeFile(ini, "[Session]\r\nHost=" + longValue.toUtf8() + "\r\nQuoted=\"a b\"\r\n");

    EXPECT_EQ(m_app->GetProfileStringEx(QStringLiteral("Session"), QStringLiteral("Host"),
                                        QString(), ini),
              longValue);
    EXPECT_EQ(m_app->GetProfileStringEx(QStringLiteral("Session"), QStringLiteral("Quoted"),
                                        QString(), ini),
              QStringLiteral("a b"));
    EXPECT_EQ(m_app->GetProfileStringEx(QStringLiteral("Session"), QStringLiteral("Missing"),
                                        QStringLiteral("dflt"), ini),
              QStringLiteral("dflt"));
}

TEST_F(CTermoraAppTest, StoreTextFallsBackToMachineHiveOnlyWhenAskedAndEmpty)
{
    writeMachineHive("[Configuration]\nCodePageFolder=\"/machine/cp\"\nSessionName=\"Host A\"\n");
    // SessionName now has a value in both hives, CodePageFolder in the machine hive alone. The
    // empty file name in the calls below selects the store instead of an INI file.
    setUserText(QStringLiteral("SessionName"), QStringLiteral("Mine"));
    const QString section = QStringLiteral("Configuration");

    // No user value: the machine-wide one with flag 1, the default without.
    EXPECT_EQ(m_app->GetProfileStringEx(section, QStringLiteral("CodePageFolder"), QString(),
                                        QString(), 1),
              QStringLiteral("/machine/cp"));
    // The machine value exists here too, yet without the flag the lookup ends at the user hive and
    // gives the default.
    EXPECT_EQ(m_app->GetProfileStringEx(section, QStringLiteral("CodePageFolder"),
                                        QStringLiteral("dflt"), QString(), 0),
              QStringLiteral("dflt"));
    // A user value wins.
    EXPECT_EQ(m_app->GetProfileStringEx(section, QStringLiteral("SessionName"), QString(),
                                        QString(), 1),
              QStringLiteral("Mine"));
    // Set nowhere: empty even with the flag.
    EXPECT_EQ(m_app->GetProfileStringEx(section, QStringLiteral("Nothing"), QString(), QString(),
                                        1),
              QString());
}

TEST_F(CTermoraAppTest, IniBinaryValueIsUpperCaseHexAndReadsBack)
{
    const QString ini = work() + QStringLiteral("map.tkm");
    // The length is given because the first byte is 0: without it the array would end there and be
    // empty.
    const QByteArray bytes("\x00\xab\x7f\x10", 4);
    ASSERT_NE(m_app->WriteProfileBinaryEx(QStringLiteral("Keys"), QStringLiteral("Data"), bytes,
                                          ini),
              0);
    EXPECT_TRUE(readFile(ini).contains("Data=00AB7F10"));

    QByteArray read("junk");
    EXPECT_NE(m_app->GetProfileBinaryEx(QStringLiteral("Keys"), QStringLiteral("Data"), read, ini),
              0);
    EXPECT_EQ(read, bytes);
}

TEST_F(CTermoraAppTest, IniBinaryValueThatIsNotHexOrMissingGivesNothing)
{
    const QString ini = work() + QStringLiteral("map.tkm");
    // ABC has an odd number of digits and GG00 an even number with G outside 0 to F, so each fails
    // for one reason alone; 0aff shows that lower case is read although writing uses upper case.
    writeFile(ini, "[Keys]\nOdd=ABC\nBad=GG00\nLower=0aff\n");
    for (const char* entry : {"Odd", "Bad", "Missing"}) {
        QByteArray read("junk");
        EXPECT_EQ(m_app->GetProfileBinaryEx(QStringLiteral("Keys"), QString::fromLatin1(entry),
                                            read, ini),
                  0)
            << entry;
        // Failure returns 0 and also empties the array, so the caller is not left with old bytes.
        EXPECT_TRUE(read.isEmpty()) << entry;
    }
    QByteArray read;
    EXPECT_NE(m_app->GetProfileBinaryEx(QStringLiteral("Keys"), QStringLiteral("Lower"), read, ini),
              0);
    EXPECT_EQ(read, QByteArray("\x0a\xff", 2));
}

TEST_F(CTermoraAppTest, StoreBinaryValueReadsBack)
{
    const QByteArray bytes("\x01\x02\xff", 3);
    ASSERT_NE(m_app->WriteProfileBinaryEx(QStringLiteral("Window size"), QStringLiteral("Blob"),
                                          bytes),
              0);
    QByteArray read;
    EXPECT_NE(m_app->GetProfileBinaryEx(QStringLiteral("Window size"), QStringLiteral("Blob"), read),
              0);
    EXPECT_EQ(read, bytes);
}

TEST_F(CTermoraAppTest, IniSectionDropsCommentLines)
{
    const QString ini = work() + QStringLiteral("bar.ttb");
    // A semicolon starts a comment at the beginning of a line and nowhere else: Text=a;b stays
    // whole and ;Name=Old is gone. X=1 lies in the next section and marks where the list must
    // stop.
    writeFile(ini, "[Toolbar]\r\n; a comment\r\nButtons=3\r\nText=a;b\r\n;Name=Old\r\nName=Std\r\n"
                   "[Other]\r\nX=1\r\n");
    QStringList lines{QStringLiteral("stale")};
    // The return value is the number of lines; the list is replaced, so stale is gone, and a
    // missing section gives 0 and an empty list.
    EXPECT_EQ(m_app->GetProfileSection(QStringLiteral("Toolbar"), ini, lines), 3);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Buttons=3"), QStringLiteral("Text=a;b"),
                                  QStringLiteral("Name=Std")}));

    EXPECT_EQ(m_app->GetProfileSection(QStringLiteral("Missing"), ini, lines), 0);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(CTermoraAppTest, StoreSectionListsTextsAndNumbers)
{
    auto& store = ProfileStore::instance();
    ASSERT_EQ(store.writeString(QStringLiteral("RecentMacrosList"), QStringLiteral("Macro1"),
                                QStringLiteral("Logon")),
              0);
    ASSERT_EQ(store.writeNumber(QStringLiteral("RecentMacrosList"), QStringLiteral("MacroCount"), 1),
              0);
    QStringList lines;
    // The empty file name again selects the store. The number 1 comes back as the text
    // MacroCount=1, in the order of writing.
    EXPECT_EQ(m_app->GetProfileSection(QStringLiteral("RecentMacrosList"), QString(), lines), 2);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Macro1=Logon"), QStringLiteral("MacroCount=1")}));
}

// --- Policies ------------------------------------------------------------------------------------

struct PolicyCase
{
    const char* name;
    bool (CTermoraApp::*test)();
    std::uint32_t preferencesBit; // 0: no Preferences bit switches it on
};

// Three rows have a Preferences bit: 0x8000, 0x10000 and 0x800, together 0x18800, the value the
// bits test writes. The names are the entries looked up in the Configuration section.
const PolicyCase kPolicies[] = {
    {"DisableInternetMenu", &CTermoraApp::IsInternetMenuDisabled, 0},
    {"DisableLanguageSelection", &CTermoraApp::IsLanguageSelectionDisabled, 0},
    {"DisableMacroRecording", &CTermoraApp::IsMacroRecordingDisabled, 0},
    {"DisableMacrosMenu", &CTermoraApp::IsMacrosMenuDisabled, 0},
    {"DisableMenuBar", &CTermoraApp::IsMenuBarDisabled, 0x8000},
    {"DisableOnlineHelp", &CTermoraApp::IsOnlineHelpDisabled, 0},
    {"DisablePopupMenu", &CTermoraApp::IsPopupMenuDisabled, 0x10000},
    {"DisableScriptEnhancements", &CTermoraApp::IsScriptEnhancementsDisabled, 0},
    {"DisableSecurityChanges", &CTermoraApp::IsSecurityChangesDisabled, 0},
    {"DisableSessionChanges", &CTermoraApp::IsSessionChangesDisabled, 0x800},
};

// One running program: a policy the administrator sets or lifts while it runs holds from its next
// use, the user hive before the machine hive, 0 not in force; a machine file made while the program
// runs is found.
TEST_F(CTermoraAppTest, PolicyIsReadAtEachUseFromUserOrMachineHive)
{
    struct Step
    {
        const char* what;
        bool machineFile;                   // the machine file is there, holding the policy's line
        QByteArray machineValue;            // the line's value; empty: no line
        std::optional<std::uint32_t> user;  // the user hive's value; empty: none
        bool inForce;
    };
    // The steps run in this order on one application object and one store, as the point is that
    // nothing read earlier is kept. 2 and 7 count as in force like 1; the value 0 counts as set,
    // so in the user hive it hides the machine's 1.
    const Step steps[] = {
        {"no machine file, nothing in the user hive", false, "", std::nullopt, false},
        {"set by hand in a machine file made now", true, "1", std::nullopt, true},
        {"0 in the user hive comes first", true, "1", 0, false},
        {"2 in the user hive", true, "1", 2, true},
        {"lifted in the user hive", true, "1", std::nullopt, true},
        {"lifted in the machine file", true, "0", std::nullopt, false},
        {"set again", true, "7", std::nullopt, true},
        {"the machine file removed", false, "", std::nullopt, false},
    };
    const QString machineFile = machineConfig() + QStringLiteral("/Orvane/Termora.ini");
    for (const PolicyCase& policy : kPolicies) {
        const QString name = QString::fromLatin1(policy.name);
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(policy.name) + ": " + step.what);
            if (step.machineFile)
                writeMachineHive("[Configuration]\n"
                                 + (step.machineValue.isEmpty()
                                        ? QByteArray()
                                        : name.toLatin1() + '=' + step.machineValue + '\n'));
            else
                QFile::remove(machineFile);
            // deleteValue() must return 0 for a value that is not there as well: the first step
            // deletes one nobody has set.
            if (step.user)
                setUserNumber(name, *step.user);
            else
                ASSERT_EQ(ProfileStore::instance().deleteValue(QStringLiteral("Configuration"), name),
                          0);
            EXPECT_EQ((m_app.get()->*policy.test)(), step.inForce);
        }
    }
}

// The Preferences value, which the program writes itself, is read as it is.
TEST_F(CTermoraAppTest, PreferencesPolicyIsReadAsItIs)
{
    writeMachineHive("[Configuration]\nPreferences=dword:00000800\n");
    EXPECT_EQ(m_app->GetPreferences(), 0x800u);
    setUserNumber(QStringLiteral("Preferences"), 0x10000);
    EXPECT_EQ(m_app->GetPreferences(), 0x10000u);
}

TEST_F(CTermoraAppTest, PreferencesBitsSwitchOnTheirPolicies)
{
    // Before the settings store hands over its word, the Preferences policy value counts.
    for (const PolicyCase& policy : kPolicies) {
        // GetPreferences() gives all bits set when the value is absent, which would switch three
        // policies on if their functions used that result as it is; an absent value has to be told
        // apart from one with all bits.
        SCOPED_TRACE(policy.name);
        // Absent Preferences switches nothing on.
        EXPECT_FALSE((m_app.get()->*policy.test)());
    }
    writeMachineHive("[Configuration]\nPreferences=dword:00018800\n");
    // 0x18800 is 0x10000 + 0x8000 + 0x800, so the three rows with a bit are in force and the other
    // seven are not.
    for (const PolicyCase& policy : kPolicies) {
        SCOPED_TRACE(policy.name);
        EXPECT_EQ((m_app.get()->*policy.test)(), policy.preferencesBit != 0);
    }

    // The store's word replaces the policy value.
    m_app->SetPreferencesWord(0x10000);
    // The hive still holds 0x18800, but the word given has 0x10000 alone, so the menu bar and
    // session bits no longer count.
    EXPECT_FALSE(m_app->IsMenuBarDisabled());
    EXPECT_TRUE(m_app->IsPopupMenuDisabled());
    EXPECT_FALSE(m_app->IsSessionChangesDisabled());
    // 61 is 0x3d, below the lowest of the three bits, 0x800.
    m_app->SetPreferencesWord(61);
    for (const PolicyCase& policy : kPolicies)
        EXPECT_FALSE((m_app.get()->*policy.test)()) << policy.name;
}

TEST_F(CTermoraAppTest, PreferencesIsAllBitsWhenAbsent)
{
    EXPECT_EQ(m_app->GetPreferences(), 0xFFFFFFFFu);
    writeMachineHive("[Configuration]\nPreferences=dword:0000003d\n");
    EXPECT_EQ(m_app->GetPreferences(), 61u);
    setUserNumber(QStringLiteral("Preferences"), 0x800);
    EXPECT_EQ(m_app->GetPreferences(), 0x800u);
}

// --- Failed writes -------------------------------------------------------------------------------

// Every write of the three kinds to a file in a folder that does not exist.
struct FailedWrite
{
    const char* kind;
    // Lambdas without captures convert to this plain function pointer. An empty ini sends the
    // write to the store instead of a file.
    int (*write)(CTermoraApp&, const QString& ini);
};

const FailedWrite kFailedWrites[] = {
    {"text",
     [](CTermoraApp& app, const QString& ini) {
         return app.WriteProfileStringEx(QStringLiteral("S"), QStringLiteral("K"),
                                         QStringLiteral("v"), ini);
     }},
    {"integer",
     [](CTermoraApp& app, const QString& ini) {
         return app.WriteProfileIntEx(QStringLiteral("S"), QStringLiteral("K"), 5, ini);
     }},
    {"binary",
     [](CTermoraApp& app, const QString& ini) {
         return app.WriteProfileBinaryEx(QStringLiteral("S"), QStringLiteral("K"),
                                         QByteArray("\x01", 1), ini);
     }},
};

TEST_F(CTermoraAppTest, FailedWriteIsReportedWhenPreferencesIsAbsent)
{
    // The missing folder makes the open fail with ENOENT, whose system text ends the expected
    // message. A write does not create the folder.
    const QString ini = root() + QStringLiteral("no such folder/profile.tsp");
    const QString expected = QStringLiteral("Unable to save settings to '%1': %2")
                                 .arg(ini, GetSystemErrorText(ENOENT));
    for (const FailedWrite& write : kFailedWrites) {
        SCOPED_TRACE(write.kind);
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        EXPECT_EQ(write.write(*m_app, ini), 0);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, expected);
        EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, platform::MB_OK);
    }
}

TEST_F(CTermoraAppTest, FailedStoreWriteNamesTheRegistry)
{
    // A user hive below a plain file cannot be written.
    writeFile(root() + QStringLiteral("plain"), "x");
    // plain is a file, so no folder can be made below it, whoever runs the test. The guard
    // replaces the fixture's value until the test ends, and the reset makes the store take the new
    // path.
    EnvironmentGuard config("XDG_CONFIG_HOME", root() + QStringLiteral("plain/config"));
    ProfileStore::reset();
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    EXPECT_EQ(m_app->WriteProfileStringEx(QStringLiteral("Configuration"),
                                          QStringLiteral("SessionName"), QStringLiteral("x")),
              0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(QStringLiteral("Unable to save settings to "
                                                                   "'Registry': ")))
        << boxes.requests()[0].text.toStdString();
    // Said once a run: the writes of opening a session and of the exit say nothing more.
    for (const FailedWrite& write : kFailedWrites)
        EXPECT_EQ(write.write(*m_app, QString()), 0) << write.kind;
    EXPECT_EQ(boxes.requests().size(), 1u);
    // A profile's file that cannot be written is said each time, as before.
    const QString ini = root() + QStringLiteral("no such folder/profile.tsp");
    EXPECT_EQ(kFailedWrites[0].write(*m_app, ini), 0);
    // The file is reported although the store's report was already given, so the two are kept
    // apart: 1 box becomes 2.
    EXPECT_EQ(boxes.requests().size(), 2u);
}

TEST_F(CTermoraAppTest, PreferencesBit800SilencesReportsOnlyWhenSet)
{
    const QString ini = root() + QStringLiteral("no such folder/profile.tsp");
    struct Case
    {
        QByteArray machineHive;
        std::size_t boxes;
    };
    // 0x800 and 0xffffffff contain the bit, 0x3d does not. The second and the last row differ
    // although GetPreferences() gives all bits for both: a written 0xffffffff silences, an absent
    // value does not.
    const Case cases[] = {
        {"[Configuration]\nPreferences=dword:00000800\n", 0},
        {"[Configuration]\nPreferences=dword:ffffffff\n", 0},
        {"[Configuration]\nPreferences=dword:0000003d\n", 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machineHive.toStdString());
        // One application object serves all cases, so the preference has to be read again at each
        // failed write.
        writeMachineHive(c.machineHive);
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        EXPECT_EQ(m_app->WriteProfileStringEx(QStringLiteral("S"), QStringLiteral("K"),
                                              QStringLiteral("v"), ini),
                  0);
        EXPECT_EQ(boxes.requests().size(), c.boxes);
    }
}

TEST_F(CTermoraAppTest, SuccessfulWriteShowsNothing)
{
    const QString ini = work() + QStringLiteral("profile.tsp");
    EXPECT_NE(m_app->WriteProfileStringEx(QStringLiteral("S"), QStringLiteral("K"),
                                          QStringLiteral("v"), ini),
              0);
    EXPECT_NE(m_app->WriteProfileIntEx(QStringLiteral("Configuration"),
                                       QStringLiteral("MaximumSessions"), 12),
              0);
    EXPECT_EQ(m_app->GetProfileIntEx(QStringLiteral("Configuration"),
                                     QStringLiteral("MaximumSessions"), 99),
              12);
}

TEST_F(CTermoraAppTest, FailedWriteWithDataInInstallFolderPointsToPerUserFolder)
{
    const QString install = work() + QStringLiteral("install/");
    setUserText(QStringLiteral("InstallPath"), install);
    setUserText(QStringLiteral("DataPath"), install);
    // Both settings name the same folder. This call also settles the data path for the run, and as
    // an ASSERT it stops the test if the folder is not the install folder, since the longer
    // message depends on that.
    ASSERT_EQ(m_app->GetDataPath(), install);

    const QString ini = root() + QStringLiteral("no such folder/profile.tsp");
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    EXPECT_EQ(m_app->WriteProfileStringEx(QStringLiteral("S"), QStringLiteral("K"),
                                          QStringLiteral("v"), ini),
              0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QString text = boxes.requests()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("existing location ('%1')").arg(install)))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("preferred location: '%1'").arg(perUserDataFolder())))
        << text.toStdString();
}

// --- Folders -------------------------------------------------------------------------------------

TEST_F(CTermoraAppTest, DataPathKeepsItsFolderPartAndCreatesIt)
{
    struct Case
    {
        QString configured;
        QString expected;
    };
    const Case cases[] = {
        {work() + QStringLiteral("settings/"), work() + QStringLiteral("settings/")},
        // The last component is taken for a file name.
        {work() + QStringLiteral("parent/child"), work() + QStringLiteral("parent/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured.toStdString());
        // The setting comes before the object, and each case has its own object, because a data
        // path once found is kept.
        setUserText(QStringLiteral("DataPath"), c.configured);
        CTermoraApp app;
        EXPECT_EQ(app.GetDataPath(), c.expected);
        EXPECT_TRUE(QFileInfo(c.expected).isDir());
    }
}

TEST_F(CTermoraAppTest, DataPathFromMachineHiveAndKeptForTheRun)
{
    const QString machineFolder = work() + QStringLiteral("shared/");
    writeMachineHive("[Configuration]\nDataPath=\"" + machineFolder.toUtf8() + "\"\n");
    EXPECT_EQ(m_app->GetDataPath(), machineFolder);

    // Set after the first call, so the running object must not take it up.
    setUserText(QStringLiteral("DataPath"), work() + QStringLiteral("later/"));
    EXPECT_EQ(m_app->GetDataPath(), machineFolder);
}

TEST_F(CTermoraAppTest, CurrentFolderWithSessionProfileIsTheDataFolder)
{
    // Copied from Windows: the extension is in capitals.
    writeFile(work() + QStringLiteral("HOST.TSP"), "[Session]\n");
    // No DataPath is set, so the search goes on to the current folder, whose .TSP file is accepted
    // whatever its case; it comes before the per-user folder.
    ScopedCurrentFolder current(work());
    EXPECT_EQ(m_app->GetDataPath(), work());
}

TEST_F(CTermoraAppTest, UncreatableDataPathFallsBackWithoutMessage)
{
    // Two levels are missing. The last level alone would be made, as with settings/ and parent/
    // above, but a missing parent is not, so the setting is passed over and the search moves on to
    // the current folder.
    setUserText(QStringLiteral("DataPath"), work() + QStringLiteral("missing/deeper/"));
    writeFile(work() + QStringLiteral("a.tsp"), "[Session]\n");
    ScopedCurrentFolder current(work());
    EXPECT_EQ(m_app->GetDataPath(), work());
    EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("missing")));
}

TEST_F(CTermoraAppTest, PerUserDataFolderIsCreated)
{
    // The current folder (the test's root) holds no session profile.
    EXPECT_EQ(m_app->GetDataPath(), perUserDataFolder());
    EXPECT_TRUE(QFileInfo(perUserDataFolder()).isDir());

    // An existing one is taken as it is.
    CTermoraApp again;
    EXPECT_EQ(again.GetDataPath(), perUserDataFolder());
}

// No folder takes the place of a per-user folder that cannot be made: not the current folder (a
// session profile there makes no difference), and the user is told once that nothing is saved.
TEST_F(CTermoraAppTest, PerUserDataFolderThatCannotBeMadeLeavesNoDataFolder)
{
    // A plain file stands where the maker's folder should be.
    writeFile(dataHome() + QStringLiteral("/Orvane"), "x");
    writeFile(work() + QStringLiteral("a.tsp"), "[Session]\n");
    ScopedCurrentFolder current(work());
    // One answer for two calls of GetDataPath(): the second call must return the same empty path
    // without asking again.
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    // Everyone may write the current folder: it is not taken, although it holds a profile.
    ASSERT_TRUE(QFile::setPermissions(work(), QFileDevice::Permissions(0x7777)));
    EXPECT_EQ(m_app->GetDataPath(), QString());
    EXPECT_EQ(m_app->GetDataPath(), QString());
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QString text = boxes.requests()[0].text;
    // The text names the maker's folder, the first of the two that cannot be made, not the full
    // per-user path.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to create folder '%1': ")
                                    .arg(dataHome() + QStringLiteral("/Orvane/"))))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nIn this run Termora neither reads nor saves "
                                             "session profiles, keyboard maps, color schemes, "
                                             "toolbars, macros, host keys or accepted certificates.")))
        << text.toStdString();
}

// As a user who is not root: a folder anyone may write that holds another user's session profile
// is not taken as the data folder when Termora starts there, nor is a configured folder of another
// user's; that one is refused by name. The per-user folder is used, and nothing is made in theirs.
TEST_F(CTermoraAppTest, AFolderOthersMayWriteIsNeverTheDataFolder)
{
    // A true result ends the test here. Otherwise the lines below go on, and an empty
    // PreparedFolder() skips them, as the folders in the lambda can be laid out by root alone.
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& prepared) {
            // shared is open to everyone and holds a profile, so it would qualify but for its mode
            // and owners; theirs has the ordinary mode 0755 and fails by its owner alone.
            ASSERT_TRUE(planted::folder(prepared + QStringLiteral("/shared"), 0777, 0));
            ASSERT_TRUE(planted::file(prepared + QStringLiteral("/shared/Theirs.tsp"),
                                      "[Session]\nHost=elsewhere\n", 0644, planted::kOther));
            ASSERT_TRUE(planted::folder(prepared + QStringLiteral("/theirs"), 0755, planted::kOther));
        }))
        return;
    const QString prepared = testsupport::UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's names can be made only by root";
    const QString shared = prepared + QStringLiteral("/shared/");
    ScopedCurrentFolder current(shared);
    {
        // No answers are scripted, since none may be asked for: the folder Termora starts in is
        // passed over in silence, while a configured folder is refused with a message.
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_EQ(m_app->GetDataPath(), perUserDataFolder());
        EXPECT_TRUE(boxes.requests().empty());
    }
    const QString theirs = prepared + QStringLiteral("/theirs/");
    setUserText(QStringLiteral("DataPath"), theirs);
    // A new object, as m_app has already settled on the per-user folder.
    CTermoraApp configured;
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    EXPECT_EQ(configured.GetDataPath(), perUserDataFolder());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("Termora does not keep its settings in '%1': %2 is not a folder of "
                             "your own, or other users may write it: it is not used")
                  .arg(theirs, theirs.chopped(1)));
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Theirs.tsp")});
}

// As a user of a Debian desktop (umask 002, a group of one), started in a folder everyone may
// write that holds another user's session profile: the per-user folders an earlier version made
// (0775, the user's group) are taken as they are, with no word; with a group the user shares with
// another user they are closed to others, which is said once, and used; another user's are
// refused in the refusal's own words, and Termora is then without a data folder, never in the
// folder it was started in.
TEST_F(CTermoraAppTest, PerUserFoldersOfADesktopUserAreTakenClosedOrRefused)
{
    using testsupport::UnprivilegedRun;
    if (UnprivilegedRun::RanAsDesktopUser([](const QString& prepared) {
            for (const auto& c : testsupport::kKeptFolderOwners) {
                // The data home is the user's; the two folders below it are the case's.
                const QString home = prepared + u'/' + QLatin1String(c.name);
                // kKeptFolderOwners supplies owner and group for each case; both folders get the
                // same pair and mode 0775, so the outcome depends on the owner and group alone.
                ASSERT_TRUE(planted::folder(home, 0755, UnprivilegedRun::kDesk));
                ASSERT_TRUE(planted::folder(home + QStringLiteral("/Orvane"), 0775, c.owner, c.group));
                ASSERT_TRUE(planted::folder(home + QStringLiteral("/Orvane/Termora"), 0775, c.owner,
                                            c.group));
            }
            ASSERT_TRUE(planted::folder(prepared + QStringLiteral("/shared"), 0777, 0));
            ASSERT_TRUE(planted::file(prepared + QStringLiteral("/shared/Mine.tsp"),
                                      "[Session]\nHost=elsewhere\n", 0644, planted::kOther));
        }))
        return;
    const QString prepared = UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's folders are laid out by root";
    const QString shared = prepared + QStringLiteral("/shared/");
    ScopedCurrentFolder current(shared);
    for (const auto& c : testsupport::kKeptFolderOwners) {
        SCOPED_TRACE(c.name);
        const QString home = prepared + u'/' + QLatin1String(c.name);
        const QString maker = home + QStringLiteral("/Orvane");
        const QString product = maker + QStringLiteral("/Termora");
        // Overrides the fixture's data home for this round and puts it back at its end. It comes
        // before the application object, which looks for its folder under it.
        EnvironmentGuard dataHomeVariable("XDG_DATA_HOME", home);
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        CTermoraApp app;
        const QString folder = app.GetDataPath();
        QStringList said;
        for (const auto& request : boxes.requests())
            said << request.text;
        // Refusal and its consequence come in one box, joined by a line break. The maker's folder
        // is named and the one below it is not, so the check ends at the first folder refused; its
        // mode stays as it was.
        if (!c.UsersOwn()) {
            EXPECT_EQ(folder, QString());
            EXPECT_EQ(said, QStringList{QStringLiteral(
                                "Termora does not keep its settings in '%1/': %1 is not a folder "
                                "of your own, or other users may write it: it is not used\nIn "
                                "this run Termora neither reads nor saves session profiles, "
                                "keyboard maps, color schemes, toolbars, macros, host keys or "
                                "accepted certificates.")
                                .arg(maker)});
            EXPECT_EQ(testfiles::modeOf(maker), 0775u);
            continue;
        }
        EXPECT_EQ(folder, product + u'/');
        // 0775 lets the group write, which is accepted when the user is the group's one member, so
        // neither folder is changed.
        if (!c.SharedGroup()) {
            EXPECT_EQ(said, QStringList());
            EXPECT_EQ(testfiles::modeOf(maker), 0775u);
            EXPECT_EQ(testfiles::modeOf(product), 0775u);
        } else {
            // One box reports both folders, the upper one first. Going from 0775 to 0755 takes
            // away the group's right to write and nothing else.
            EXPECT_EQ(said, QStringList{QStringLiteral(
                                "%1 was open to other users: it is now closed to them\n%2 was "
                                "open to other users: it is now closed to them")
                                .arg(maker, product)});
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests()[0].style & platform::MB_ICONMASK,
                      unsigned(platform::MB_ICONINFORMATION));
            EXPECT_EQ(testfiles::modeOf(maker), 0755u);
            EXPECT_EQ(testfiles::modeOf(product), 0755u);
        }
    }
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Mine.tsp")});
}

// As a desktop user, a data folder the user configured is checked, never changed: one a team
// shares (a group with another member) or one an ACL opens to another user is refused in the
// refusal's own words and left as it is (mode, ACL), and the per-user folder serves; one of the
// user's group of one (0775) is used as it is. The setting stays as the user set it.
TEST_F(CTermoraAppTest, AConfiguredDataFolderOfADesktopUserIsCheckedNotChanged)
{
    using testsupport::UnprivilegedRun;
    if (UnprivilegedRun::RanAsDesktopUser([](const QString& prepared) {
            // All three folders have the same owner and mode. team differs by its group, acl by
            // its access list, so neither could be refused by its mode bits and owner alone.
            const auto folder = [&prepared](const char* name, gid_t group) {
                return planted::folder(prepared + u'/' + QLatin1String(name), 0775, UnprivilegedRun::kDesk,
                                       group);
            };
            ASSERT_TRUE(folder("team", UnprivilegedRun::kTeamGroup));
            ASSERT_TRUE(folder("acl", UnprivilegedRun::kDeskGroup));
            ASSERT_TRUE(planted::aclLettingOtherWrite(prepared + QStringLiteral("/acl")));
            ASSERT_TRUE(folder("own", UnprivilegedRun::kDeskGroup));
        }))
        return;
    const QString prepared = UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "the team's folders are laid out by root";
    const QByteArray acl = testfiles::aclOf(prepared + QStringLiteral("/acl"));
    // An empty result would mean there is no list to lose, and the comparison at the end would
    // prove nothing.
    ASSERT_FALSE(acl.isEmpty());
    for (const char* name : {"team", "acl", "own"}) {
        SCOPED_TRACE(name);
        const QString configured = prepared + u'/' + QLatin1String(name) + u'/';
        setUserText(QStringLiteral("DataPath"), configured);
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        CTermoraApp app;
        const bool used = QLatin1String(name) == QLatin1String("own");
        EXPECT_EQ(app.GetDataPath(), used ? configured : perUserDataFolder());
        QStringList said;
        for (const auto& request : boxes.requests())
            said << request.text;
        EXPECT_EQ(said, used ? QStringList()
                             : QStringList{QStringLiteral("Termora does not keep its settings in '%1': %2 "
                                                          "is not a folder of your own, or other users "
                                                          "may write it: it is not used")
                                               .arg(configured, configured.chopped(1))});
        // Unlike a per-user folder open to a shared group, which is closed to 0755, a configured
        // one keeps 0775 even when refused.
        EXPECT_EQ(testfiles::modeOf(configured), 0775u);
        EXPECT_EQ(app.GetProfileStringEx(QStringLiteral("Configuration"), QStringLiteral("DataPath")),
                  configured);
    }
    EXPECT_EQ(testfiles::aclOf(prepared + QStringLiteral("/acl")), acl);
}

TEST_F(CTermoraAppTest, InstallPathFromSettingsElseProgramFolder)
{
    EXPECT_EQ(m_app->GetInstallPath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    setUserText(QStringLiteral("InstallPath"), QStringLiteral("/opt/termora"));
    // Asked again on the same object, the new setting counts: unlike the data path, the install
    // path is not kept. The missing slash is added.
    EXPECT_EQ(m_app->GetInstallPath(), QStringLiteral("/opt/termora/"));
}

TEST_F(CTermoraAppTest, CurrentFolderEndsInSlash)
{
    ScopedCurrentFolder current(work());
    EXPECT_EQ(m_app->GetCurrentFolder(), work());
    // For / the folder already ends in a slash and must not become //. On leaving, top goes back
    // to work() first, then current to the folder before it.
    ScopedCurrentFolder top(QStringLiteral("/"));
    EXPECT_EQ(m_app->GetCurrentFolder(), QStringLiteral("/"));
}

TEST_F(CTermoraAppTest, FileExistsWithNamesAndPatterns)
{
    writeFile(work() + QStringLiteral("Login.TsP"), "");
    QDir().mkpath(work() + QStringLiteral("folder.tkm"));
    // An exact name is compared with its case; patterns are not, so *.tsp and LOG?N.* both match
    // Login.TsP, with ? standing for the i.
    EXPECT_TRUE(m_app->FileExists(work() + QStringLiteral("Login.TsP")));
    EXPECT_FALSE(m_app->FileExists(work() + QStringLiteral("login.tsp")));
    EXPECT_TRUE(m_app->FileExists(work() + QStringLiteral("*.tsp")));
    EXPECT_TRUE(m_app->FileExists(work() + QStringLiteral("LOG?N.*")));
    EXPECT_FALSE(m_app->FileExists(work() + QStringLiteral("*.tcs")));
    // A folder is no file for a pattern.
    EXPECT_FALSE(m_app->FileExists(work() + QStringLiteral("*.tkm")));
    EXPECT_FALSE(m_app->FileExists(root() + QStringLiteral("missing/*.tsp")));
}

// --- Version and error texts ---------------------------------------------------------------------

TEST_F(CTermoraAppTest, Version)
{
    EXPECT_EQ(m_app->GetVersionText(), QStringLiteral("4.0.8"));
    // 4008 puts 4 in the thousands and 8 in the units; the middle 0 adds nothing.
    EXPECT_EQ(m_app->GetVersionNumber(), 4008);
}

TEST_F(CTermoraAppTest, ErrorTextOfSshCodesElseSystemText)
{
    EXPECT_EQ(m_app->GetErrorText(1), QStringLiteral("invalid identification string"));
    EXPECT_EQ(m_app->GetErrorText(10), QStringLiteral("authentication failed"));
    EXPECT_EQ(m_app->GetErrorText(200), QStringLiteral("internal error"));
    EXPECT_EQ(m_app->GetErrorText(3338), QStringLiteral("unsupported pem algorithm"));
    // 104 lies between codes that have texts of their own, 10 and 200, yet has none, so the lookup
    // goes by the single code and falls back to the system's text.
    EXPECT_EQ(m_app->GetErrorText(104), GetSystemErrorText(104));
    EXPECT_FALSE(m_app->GetErrorText(104).isEmpty());
}

} // namespace
