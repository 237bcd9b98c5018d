/*
 * Runs the registry-style functions against a ProfileStore and an environment.d file that both
 * live in a temporary folder. Keys below the program key end up as sections of the store, while
 * the key "Environment" leads to the user's environment file and the variables of this process.
 * The tests write through one side and read through the other, or compare the file's bytes, so the
 * mapping itself is checked and not just a round trip. The fixture redirects the configuration
 * folders before the store is reset, and that order must be kept.
 */
#include "common/RegistryAccess.h"
#include "common/UserEnvironmentFile.h"
#include "platform/ProfileStore.h"
#include "testsupport/EnvironmentGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::ProfileStore;

// Has no trailing backslash: tests add it together with the subkey, and ProgramKeyItselfIsRefused
// uses the bare key.
const QString kProgramKey = QStringLiteral("Software\\Orvane\\Termora");

// Points the settings store and the user's configuration folder at a temporary folder.
class RegistryAccessTest : public ::testing::Test
{
protected:
    // The environment guards are members and so already in force here. Resetting the store now
    // drops what an earlier test left in it before this test uses the new folders.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ProfileStore::reset();
    }

    // Runs before the members are destroyed, so the temporary folder and the redirected variables
    // still exist while the store is reset.
    void TearDown() override { ProfileStore::reset(); }

    QString userFolder() const { return m_dir.filePath(QStringLiteral("user")); }
    QString machineFolder() const { return m_dir.filePath(QStringLiteral("machine")); }
    QString environmentFile() const { return userFolder() + QStringLiteral("/environment.d/orvane.conf"); }

    // Call it before the first read of the machine hive, as the one test using it does. A failing
    // ASSERT leaves only this helper and does not stop the calling test.
    void writeMachineFile(const QByteArray& content)
    {
        ASSERT_TRUE(QDir().mkpath(machineFolder() + QStringLiteral("/Orvane")));
        QFile file(machineFolder() + QStringLiteral("/Orvane/Termora.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file that cannot be opened gives the same empty result as an empty file, so tests that
    // care about absence ask QFile::exists instead.
    static QByteArray fileContent(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must stay the first member: the guards below call userFolder() and machineFolder(), which
    // need it constructed. It is also destroyed last, after the guards.
    QTemporaryDir m_dir;
    EnvironmentGuard m_configHome{"XDG_CONFIG_HOME", QFile::encodeName(userFolder())};
    EnvironmentGuard m_configDirs{"XDG_CONFIG_DIRS", QFile::encodeName(machineFolder())};
};

TEST_F(RegistryAccessTest, KeyPathsBelowTheProgramKeyAreStoreSections)
{
    struct Case
    {
        QString subkey;
        QString section;
    };
    // The program key is matched without regard to case and cut off, so
    // SOFTWARE\orvane\TERMORA\Recent becomes Recent. Deeper levels keep their backslash inside the
    // section name, and a key outside the program key is used whole as the section.
    const Case cases[] = {
        {kProgramKey + QStringLiteral("\\Configuration"), QStringLiteral("Configuration")},
        {QStringLiteral("SOFTWARE\\orvane\\TERMORA\\Recent"), QStringLiteral("Recent")},
        {kProgramKey + QStringLiteral("\\FTP\\Folders"), QStringLiteral("FTP\\Folders")},
        {QStringLiteral("Software\\Other\\Program"), QStringLiteral("Software\\Other\\Program")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subkey.toStdString());
        ASSERT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, c.subkey,
                                          QStringLiteral("Name"), QStringLiteral("value of ") + c.section,
                                          true));
        // Reading straight from the store shows which section the value landed in; a round trip
        // through RegReadString alone would not reveal a wrong mapping.
        EXPECT_EQ(ProfileStore::instance().readString(ProfileStore::Hive::User, c.section,
                                                      QStringLiteral("Name")),
                  QStringLiteral("value of ") + c.section);
        QString text;
        // Written as "Name" and read as "name": value names are matched in any case too.
        ASSERT_TRUE(RegReadString(RegistryRoot::CurrentUser, c.subkey, QStringLiteral("name"), text));
        EXPECT_EQ(text, QStringLiteral("value of ") + c.section);
    }
}

TEST_F(RegistryAccessTest, ReadersTakeOnlyTheirOwnType)
{
    const QString key = kProgramKey + QStringLiteral("\\Configuration");
    // The values are written through the store itself so that their types are certain: one number
    // and one text. 0 means success.
    ASSERT_EQ(ProfileStore::instance().writeNumber(QStringLiteral("Configuration"),
                                                   QStringLiteral("Count"), 42u),
              0);
    ASSERT_EQ(ProfileStore::instance().writeString(QStringLiteral("Configuration"),
                                                   QStringLiteral("Digits"), QStringLiteral("7")),
              0);

    // The preset values show that a failed read leaves the caller's variable as it was, so callers
    // can put a default there first.
    QString text = QStringLiteral("unchanged");
    EXPECT_FALSE(RegReadString(RegistryRoot::CurrentUser, key, QStringLiteral("Count"), text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    std::uint32_t number = 5;
    // The text "7" is not converted, although it looks like a number.
    EXPECT_FALSE(RegReadDword(RegistryRoot::CurrentUser, key, QStringLiteral("Digits"), number));
    EXPECT_EQ(number, 5u);

    EXPECT_TRUE(RegReadDword(RegistryRoot::CurrentUser, key, QStringLiteral("Count"), number));
    EXPECT_EQ(number, 42u);
    EXPECT_TRUE(RegReadString(RegistryRoot::CurrentUser, key, QStringLiteral("Digits"), text));
    EXPECT_EQ(text, QStringLiteral("7"));

    // A missing value and a missing key fail in the same way, and the results of the last
    // successful reads, "7" and 42, must survive both.
    EXPECT_FALSE(RegReadString(RegistryRoot::CurrentUser, key, QStringLiteral("Missing"), text));
    EXPECT_FALSE(RegReadDword(RegistryRoot::CurrentUser, kProgramKey + QStringLiteral("\\Nowhere"),
                              QStringLiteral("Count"), number));
    EXPECT_EQ(text, QStringLiteral("7"));
    EXPECT_EQ(number, 42u);
}

TEST_F(RegistryAccessTest, TextIsCutAtItsFirstNul)
{
    const QString key = kProgramKey + QStringLiteral("\\Configuration");
    // The text has seven characters with the NUL in fourth place, so only the three before it come
    // back.
    ASSERT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, key, QStringLiteral("Cut"),
                                      QStringLiteral("abc") + QChar(0) + QStringLiteral("def"), false));
    QString text;
    ASSERT_TRUE(RegReadString(RegistryRoot::CurrentUser, key, QStringLiteral("Cut"), text));
    EXPECT_EQ(text, QStringLiteral("abc"));
}

TEST_F(RegistryAccessTest, MachineHiveIsReadButNeverWritten)
{
    // The machine file holds text in quotes and numbers as dword: with eight hex digits. It is
    // kept in a variable so that it can be compared byte for byte at the end.
    const QByteArray machine = "[Configuration]\r\nServer=\"central\"\r\nDisableMenuBar=dword:00000001\r\n";
    writeMachineFile(machine);
    const QString key = kProgramKey + QStringLiteral("\\Configuration");

    QString text;
    EXPECT_TRUE(RegReadString(RegistryRoot::LocalMachine, key, QStringLiteral("Server"), text));
    EXPECT_EQ(text, QStringLiteral("central"));
    std::uint32_t number = 0;
    EXPECT_TRUE(RegReadDword(RegistryRoot::LocalMachine, key, QStringLiteral("DisableMenuBar"), number));
    EXPECT_EQ(number, 1u);
    // The user hive does not fall back to the machine hive: Server exists only there and is not
    // found here.
    EXPECT_FALSE(RegReadString(RegistryRoot::CurrentUser, key, QStringLiteral("Server"), text));

    // The three calls are the three kinds of change: setting a value, deleting a value (null text)
    // and deleting a key (null name and null text). Each must be refused for this root.
    EXPECT_FALSE(RegWriteOrDeleteValue(RegistryRoot::LocalMachine, key, QStringLiteral("Server"),
                                       QStringLiteral("mine"), true));
    EXPECT_FALSE(RegWriteOrDeleteValue(RegistryRoot::LocalMachine, key, QStringLiteral("Server"),
                                       QString(), true));
    EXPECT_FALSE(RegWriteOrDeleteValue(RegistryRoot::LocalMachine, key, QString(), QString(), true));
    EXPECT_EQ(fileContent(machineFolder() + QStringLiteral("/Orvane/Termora.ini")), machine);
    // A refused machine write must not be diverted to the user's file either.
    EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/Orvane/Termora.ini")));
}

TEST_F(RegistryAccessTest, DeletesValuesAndWholeKeys)
{
    ProfileStore& store = ProfileStore::instance();
    const auto write = [](const QString& subkey, const QString& name) {
        return RegWriteOrDeleteValue(RegistryRoot::CurrentUser, kProgramKey + u'\\' + subkey, name,
                                     QStringLiteral("x"), true);
    };
    // FTP has a subkey, and FTPX merely begins with the same letters. Both are needed to show how
    // far the deletion of FTP reaches.
    ASSERT_TRUE(write(QStringLiteral("FTP"), QStringLiteral("A")));
    ASSERT_TRUE(write(QStringLiteral("FTP"), QStringLiteral("B")));
    ASSERT_TRUE(write(QStringLiteral("FTP\\Folders"), QStringLiteral("C")));
    ASSERT_TRUE(write(QStringLiteral("FTPX"), QStringLiteral("D")));

    // A null text deletes the one named value, and its neighbour B stays.
    EXPECT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, kProgramKey + QStringLiteral("\\FTP"),
                                      QStringLiteral("A"), QString(), true));
    EXPECT_FALSE(store.readString(ProfileStore::Hive::User, QStringLiteral("FTP"), QStringLiteral("A")));
    EXPECT_TRUE(store.readString(ProfileStore::Hive::User, QStringLiteral("FTP"), QStringLiteral("B")));

    // An empty (not null) text is a value, not a deletion.
    EXPECT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, kProgramKey + QStringLiteral("\\FTP"),
                                      QStringLiteral("B"), QStringLiteral(""), true));
    // The store's answer is an optional, so this holds only if B is present. A missing value would
    // not equal QString(), whereas a null and an empty QString are equal.
    EXPECT_EQ(store.readString(ProfileStore::Hive::User, QStringLiteral("FTP"), QStringLiteral("B")),
              QString());

    // Without name and text the whole key goes, including subkeys, and "ftp" matches FTP in any
    // case. The match ends at a key boundary, so FTPX is left alone.
    EXPECT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, kProgramKey + QStringLiteral("\\ftp"),
                                      QString(), QString(), true));
    EXPECT_FALSE(store.hasSection(ProfileStore::Hive::User, QStringLiteral("FTP")));
    EXPECT_FALSE(store.hasSection(ProfileStore::Hive::User, QStringLiteral("FTP\\Folders")));
    EXPECT_TRUE(store.hasSection(ProfileStore::Hive::User, QStringLiteral("FTPX")));
}

// A text without a name is the key's default value: written beside the named values, read back
// with an empty name, replaced by the next write, and gone with the key.
TEST_F(RegistryAccessTest, DefaultValueOfAKeyIsWrittenAndReadBack)
{
    const QString key = kProgramKey + QStringLiteral("\\FTP");
    ASSERT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, key, QStringLiteral("Named"),
                                      QStringLiteral("kept"), true));
    // A null name and an empty name both mean the default value, so the second write replaces the
    // first instead of adding another value.
    ASSERT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, key, QString(),
                                      QStringLiteral("first"), true));
    ASSERT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, key, QStringLiteral(""),
                                      QStringLiteral("second"), true));

    QString text;
    ASSERT_TRUE(RegReadString(RegistryRoot::CurrentUser, key, QString(), text));
    EXPECT_EQ(text, QStringLiteral("second"));
    ASSERT_TRUE(RegReadString(RegistryRoot::CurrentUser, key, QStringLiteral("Named"), text));
    EXPECT_EQ(text, QStringLiteral("kept"));
    const ProfileStore& store = ProfileStore::instance();
    // Two values are Named and the default one; three would mean that the two default writes were
    // stored side by side.
    EXPECT_EQ(store.values(ProfileStore::Hive::User, QStringLiteral("FTP")).size(), 2u);

    // The user environment has no default value.
    EXPECT_FALSE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, QStringLiteral("Environment"),
                                       QString(), QStringLiteral("x"), true));
    EXPECT_FALSE(QFile::exists(environmentFile()));

    // A null name with a null text means the whole key and not just its default value, so Named
    // disappears with it and the section no longer exists.
    EXPECT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, key, QString(), QString(), true));
    EXPECT_FALSE(RegReadString(RegistryRoot::CurrentUser, key, QString(), text));
    EXPECT_FALSE(store.hasSection(ProfileStore::Hive::User, QStringLiteral("FTP")));
}

TEST_F(RegistryAccessTest, ProgramKeyItselfIsRefused)
{
    ASSERT_TRUE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser,
                                      kProgramKey + QStringLiteral("\\Configuration"),
                                      QStringLiteral("Kept"), QStringLiteral("yes"), true));
    // The bare key, the key with a trailing backslash and an empty path all name no section.
    // Deletion, writing and reading are each refused for them.
    for (const QString& subkey : {kProgramKey, kProgramKey + u'\\', QString()}) {
        SCOPED_TRACE(subkey.toStdString());
        EXPECT_FALSE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, subkey, QString(), QString(), true));
        EXPECT_FALSE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, subkey, QStringLiteral("Kept"),
                                           QStringLiteral("no"), true));
        QString text;
        EXPECT_FALSE(RegReadString(RegistryRoot::CurrentUser, subkey, QStringLiteral("Kept"), text));
    }
    // Had one of the deletions or writes gone through, Kept would be missing or read "no".
    EXPECT_EQ(ProfileStore::instance().readString(ProfileStore::Hive::User,
                                                  QStringLiteral("Configuration"), QStringLiteral("Kept")),
              QStringLiteral("yes"));
}

TEST_F(RegistryAccessTest, UserEnvironmentIsSetReplacedAndDeleted)
{
    const QString name = QStringLiteral("ORVANE_REGISTRY_TEST");
    const QByteArray variable = name.toUtf8();
    // The file starts out with lines from another writer, to show that an update touches nothing
    // but its own variable. The block closes the file, and so flushes it, before the function
    // under test reads it.
    ASSERT_TRUE(QDir().mkpath(userFolder() + QStringLiteral("/environment.d")));
    {
        QFile file(environmentFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# written by hand\nOTHER=1\n");
    }

    // Setting a variable acts in two places, the file for later sessions and the running process,
    // and both are checked after each step.
    ASSERT_TRUE(SetUserEnvironmentVariable(name, QStringLiteral("first")));
    EXPECT_EQ(fileContent(environmentFile()), "# written by hand\nOTHER=1\nORVANE_REGISTRY_TEST=\"first\"\n");
    EXPECT_EQ(qgetenv(variable.constData()), "first");

    // The existing line is replaced; a second line for the same name would make the comparison
    // fail.
    ASSERT_TRUE(SetUserEnvironmentVariable(name, QStringLiteral("second one")));
    EXPECT_EQ(fileContent(environmentFile()),
              "# written by hand\nOTHER=1\nORVANE_REGISTRY_TEST=\"second one\"\n");
    EXPECT_EQ(qgetenv(variable.constData()), "second one");
    QString text;
    // Reading the key "Environment" gives the value without the quotes that the file has around
    // it.
    EXPECT_TRUE(RegReadString(RegistryRoot::CurrentUser, QStringLiteral("Environment"), name, text));
    EXPECT_EQ(text, QStringLiteral("second one"));

    // A null text removes the variable's line and unsets it in the process, leaving the other
    // lines untouched.
    ASSERT_TRUE(SetUserEnvironmentVariable(name, QString()));
    EXPECT_EQ(fileContent(environmentFile()), "# written by hand\nOTHER=1\n");
    EXPECT_FALSE(qEnvironmentVariableIsSet(variable.constData()));
    text = QStringLiteral("unchanged");
    // The key name "Environment" is matched in any case, and here too a failed read does not
    // change the text.
    EXPECT_FALSE(RegReadString(RegistryRoot::CurrentUser, QStringLiteral("ENVIRONMENT"), name, text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    // Variables written by someone else, without quotes, can be read as well.
    EXPECT_TRUE(RegReadString(RegistryRoot::CurrentUser, QStringLiteral("Environment"),
                              QStringLiteral("OTHER"), text));
    EXPECT_EQ(text, QStringLiteral("1"));

    // Deleting what is not there reaches the wanted state: success, and no file is made for it.
    QFile::remove(environmentFile());
    // An empty text deletes a variable, unlike a value below the program key, where an empty text
    // is stored.
    EXPECT_TRUE(SetUserEnvironmentVariable(name, QStringLiteral("")));
    EXPECT_FALSE(QFile::exists(environmentFile()));
}

TEST_F(RegistryAccessTest, EnvironmentValuesAreStoredLiterally)
{
    const QString name = QStringLiteral("ORVANE_LITERAL_TEST");
    // Has blanks at both ends and each character that needs care. In the file, $ becomes $$, a
    // quote becomes \" and a backslash is doubled, while # and é stay as they are, in UTF-8.
    const QString value = QStringLiteral(" $HOME ${X} \"q\" back\\slash # café ");
    ASSERT_TRUE(SetUserEnvironmentVariable(name, value));
    // Quoted and escaped so that the service manager neither trims nor expands it.
    EXPECT_EQ(fileContent(environmentFile()),
              QStringLiteral("ORVANE_LITERAL_TEST=\" $$HOME $${X} \\\"q\\\" back\\\\slash # café \"\n").toUtf8());
    // The process gets the plain value, since the escaping belongs to the file format only.
    EXPECT_EQ(qEnvironmentVariable(name.toUtf8().constData()), value);
    QString text;
    ASSERT_TRUE(RegReadString(RegistryRoot::CurrentUser, QStringLiteral("Environment"), name, text));
    EXPECT_EQ(text, value);
    // The variable lives in the process and not in the temporary folder, so it has to be removed
    // here or later tests would inherit it.
    ASSERT_TRUE(SetUserEnvironmentVariable(name, QString()));
}

TEST_F(RegistryAccessTest, EnvironmentRefusesWhatCannotBeStored)
{
    struct Case
    {
        QString name;
        QString value;
    };
    // A variable is stored as one NAME="value" line. An empty name, an equals sign, a line break,
    // a NUL or a leading # in the name would break that form, and so would a line feed or carriage
    // return in the value.
    const Case cases[] = {
        {QString(), QStringLiteral("x")},
        {QStringLiteral("A=B"), QStringLiteral("x")},
        {QStringLiteral("A\nB"), QStringLiteral("x")},
        {QStringLiteral("A") + QChar(0) + QStringLiteral("B"), QStringLiteral("x")},
        {QStringLiteral("#A"), QStringLiteral("x")},
        {QStringLiteral("ORVANE_REFUSED"), QStringLiteral("two\nlines")},
        {QStringLiteral("ORVANE_REFUSED"), QStringLiteral("cr\r")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_FALSE(SetUserEnvironmentVariable(c.name, c.value));
    }
    // A refusal comes before any effect: no file is created and the process environment is not
    // changed.
    EXPECT_FALSE(QFile::exists(environmentFile()));
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVANE_REFUSED"));
    // The environment as a whole cannot be deleted the way a key below the program key can.
    EXPECT_FALSE(RegWriteOrDeleteValue(RegistryRoot::CurrentUser, QStringLiteral("Environment"),
                                       QString(), QString(), true));
}

} // namespace
