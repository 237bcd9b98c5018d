#include "termora/shell/StartupTarget.h"

#include "platform/AppBase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The command-line session text against a store holding the profiles "alpha" and "beta".
class StartupTargetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString file(const QString& name, const QByteArray& content = QByteArray())
    {
        const QString path = m_folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    StartupTarget resolve(const QString& text, const QString& extension = QStringLiteral("txt"))
    {
        return StartupTarget::Resolve(text, extension, [](const QString& name) {
            return name == QStringLiteral("alpha") || name == QStringLiteral("beta");
        });
    }

    // The profile functions read the profile file as an INI file.
    platform::AppBase m_app;
    QTemporaryDir m_folder;
};

using Kind = StartupTarget::Kind;

TEST_F(StartupTargetTest, StoredProfileNameOpensIt)
{
    EXPECT_EQ(resolve(QStringLiteral("alpha")), (StartupTarget{Kind::Profile, "alpha"}));
}

TEST_F(StartupTargetTest, ProfileFileNamingAStoredProfileOpensThatProfile)
{
    const QString path = file(QStringLiteral("copy.tsp"), "[Session Profile]\nName=beta\n");
    EXPECT_EQ(resolve(path), (StartupTarget{Kind::Profile, "beta"}));
}

TEST_F(StartupTargetTest, FileWithTheScriptExtensionRunsAsScript)
{
    const QString lower = file(QStringLiteral("logon.txt"), "Connect\n");
    const QString upper = file(QStringLiteral("LOGON2.TXT"), "Connect\n");
    EXPECT_EQ(resolve(lower), (StartupTarget{Kind::Script, lower}));
    EXPECT_EQ(resolve(upper), (StartupTarget{Kind::Script, upper}));
    const QString configured = file(QStringLiteral("logon.tms"));
    EXPECT_EQ(resolve(configured, QStringLiteral("tms")), (StartupTarget{Kind::Script, configured}));
}

TEST_F(StartupTargetTest, OtherExistingFilesAreNeverRunAsScripts)
{
    // A profile of a name the store does not hold, a file of another kind, a name that only ends
    // like the extension, and a file without extension.
    for (const QString& path :
         {file(QStringLiteral("unknown.tsp"), "[Session Profile]\nName=gamma\n"),
          file(QStringLiteral("tool.sh"), "#!/bin/sh\n"), file(QStringLiteral("notes_txt")),
          file(QStringLiteral("txt"))}) {
        EXPECT_EQ(resolve(path), (StartupTarget{Kind::RefusedFile, path})) << path.toStdString();
    }
}

TEST_F(StartupTargetTest, TextNamingNoFileIsAConnection)
{
    EXPECT_EQ(resolve(QStringLiteral("mvs.example:992")),
              (StartupTarget{Kind::Connection, "mvs.example:992"}));
    // A folder is no file.
    EXPECT_EQ(resolve(m_folder.path()), (StartupTarget{Kind::Connection, m_folder.path()}));
    EXPECT_EQ(resolve(QString()).kind, Kind::None);
}

} // namespace
