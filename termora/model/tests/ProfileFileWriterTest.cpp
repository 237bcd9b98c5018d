/*
 * Checks that a batch of profile changes reaches its INI file completely or not at all. Each test
 * makes an application object, then a writer for a file in the sandbox, queues changes and looks
 * at the bytes on disk before or after commit(). CountingApp stands in for the application to
 * count reported errors. The last test leaves it out on purpose, which shows that the application
 * must exist before the writer is made.
 */
#include "termora/model/ProfileFileWriter.h"

#include "platform/AppBase.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

namespace {

// Counts the failed writes the profile functions would report to the user.
class CountingApp : public platform::AppBase
{
public:
    int failures = 0;

protected:
    // Code 0 is not a failure and isn't counted. The call still goes on to the base class, so
    // counting doesn't change the outcome that the profile functions get.
    int ReportSettingsWriteError(int code, const QString& iniFile) override
    {
        if (code != 0)
            ++failures;
        return AppBase::ReportSettingsWriteError(code, iniFile);
    }
};

class ProfileFileWriterTest : public ::testing::Test
{
protected:
    QString path(const QString& file) const { return sandbox.root() + u'/' + file; }

    // A member of the fixture, so each test gets its own folder and files named a.ini don't meet.
    ConfigSandbox sandbox;
};

TEST_F(ProfileFileWriterTest, ClearsTheSectionAndWritesTextsAndNumbersInOneWrite)
{
    CountingApp app;
    const QByteArray before("[Mine]\nStale=1\n[Other]\nKey=kept\n");
    ASSERT_TRUE(testfiles::writeBytes(path(QStringLiteral("a.ini")), before));
    ProfileFileWriter file(path(QStringLiteral("a.ini")));
    const QString section = QStringLiteral("Mine");
    EXPECT_TRUE(file.clearSection(section));
    file.write(section, QStringLiteral("Name"), QStringLiteral("Night"));
    file.writeInt(section, QStringLiteral("Id"), -7);
    EXPECT_TRUE(file.ok());
    // Nothing reaches the file before the commit.
    EXPECT_EQ(testfiles::readBytes(path(QStringLiteral("a.ini"))), before);
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(app.failures, 0);

    // The cleared section is gone from its old place and comes back behind [Other], with its keys
    // in the order they were written. Stale has vanished and the other section is untouched.
    EXPECT_EQ(testfiles::readBytes(path(QStringLiteral("a.ini"))).toStdString(),
              "[Other]\nKey=kept\n[Mine]\nName=Night\nId=-7\n");
}

TEST_F(ProfileFileWriterTest, FailurePartWayLeavesTheFileAsItWas)
{
    CountingApp app;
    const QByteArray before("[Mine]\nName=Old\nId=1\n");
    ASSERT_TRUE(testfiles::writeBytes(path(QStringLiteral("a.ini")), before));
    ProfileFileWriter file(path(QStringLiteral("a.ini")));
    const QString section = QStringLiteral("Mine");
    EXPECT_TRUE(file.clearSection(section));
    file.write(section, QStringLiteral("Name"), QStringLiteral("New"));
    file.write(section, QStringLiteral("Bad=Key"), QStringLiteral("x")); // refused: EINVAL
    EXPECT_FALSE(file.ok());
    // A valid write after the refused one doesn't repair the batch: commit() must still fail, and
    // neither the earlier Name nor this Id may reach the file.
    file.writeInt(section, QStringLiteral("Id"), 2);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(testfiles::readBytes(path(QStringLiteral("a.ini"))), before);
    // One report for the whole batch, although both the write and the commit failed.
    EXPECT_EQ(app.failures, 1);
}

TEST_F(ProfileFileWriterTest, FailedCommitIsReportedOnceAndWritesNothing)
{
    CountingApp app;
    {
        // A file in a folder that does not exist: the writes wait for the commit, which fails.
        ProfileFileWriter file(path(QStringLiteral("missing/a.ini")));
        EXPECT_TRUE(file.clearSection(QStringLiteral("Mine")));
        file.write(QStringLiteral("Mine"), QStringLiteral("Name"), QStringLiteral("Night"));
        file.writeInt(QStringLiteral("Mine"), QStringLiteral("Id"), 1);
        // The missing folder isn't noticed yet, since queued changes don't touch the disk; ok()
        // turns false only through the failed commit.
        EXPECT_TRUE(file.ok());
        EXPECT_FALSE(file.commit());
        EXPECT_FALSE(file.ok());
        EXPECT_EQ(app.failures, 1);
        // Nothing stays pending for the end of the writer's batch to write.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("missing"))));
    }
    // The folder exists by now and the writer has been destroyed, so a change still pending would
    // have created the file. The count must also stay at 1.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing/a.ini"))));
    EXPECT_EQ(app.failures, 1);
}

TEST_F(ProfileFileWriterTest, WriterLeftWithoutCommitWritesNothing)
{
    CountingApp app;
    {
        ProfileFileWriter file(path(QStringLiteral("a.ini")));
        // No commit follows, so leaving the block must discard the queued text.
        file.write(QStringLiteral("Mine"), QStringLiteral("Name"), QStringLiteral("Night"));
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.ini"))));
}

TEST_F(ProfileFileWriterTest, WithoutAnApplicationNothingIsWritten)
{
    // Precondition of the test: the applications of the other tests are local objects and must be
    // gone by now.
    ASSERT_EQ(platform::AppBase::instance(), nullptr);
    ProfileFileWriter file(path(QStringLiteral("a.ini")));
    EXPECT_FALSE(file.ok());
    EXPECT_FALSE(file.clearSection(QStringLiteral("Mine")));
    file.write(QStringLiteral("Mine"), QStringLiteral("Name"), QStringLiteral("Night"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.ini"))));
}

} // namespace
