#include "termora/model/ProfileFileWriter.h"

#include "platform/AppBase.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace {

// Counts the failed writes the profile functions would report to the user.
class CountingApp : public platform::AppBase
{
public:
    int failures = 0;

protected:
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

    ConfigSandbox sandbox;
};

TEST_F(ProfileFileWriterTest, ClearsTheSectionAndWritesTextsAndNumbers)
{
    CountingApp app;
    ASSERT_TRUE(testfiles::writeBytes(path(QStringLiteral("a.ini")),
                                      "[Mine]\nStale=1\n[Other]\nKey=kept\n"));
    ProfileFileWriter file(path(QStringLiteral("a.ini")));
    const QString section = QStringLiteral("Mine");
    EXPECT_TRUE(file.clearSection(section));
    file.write(section, QStringLiteral("Name"), QStringLiteral("Night"));
    file.writeInt(section, QStringLiteral("Id"), -7);
    EXPECT_TRUE(file.ok());
    EXPECT_EQ(app.failures, 0);

    const QByteArray bytes = testfiles::readBytes(path(QStringLiteral("a.ini")));
    EXPECT_FALSE(bytes.contains("Stale"));
    EXPECT_TRUE(bytes.contains("Name=Night"));
    EXPECT_TRUE(bytes.contains("Id=-7"));
    EXPECT_TRUE(bytes.contains("Key=kept"));
}

TEST_F(ProfileFileWriterTest, TheFirstFailureStopsTheWriting)
{
    CountingApp app;
    // A file in a folder that does not exist: it has no section to empty, and takes no key.
    ProfileFileWriter file(path(QStringLiteral("missing/a.ini")));
    EXPECT_TRUE(file.clearSection(QStringLiteral("Mine")));
    file.write(QStringLiteral("Mine"), QStringLiteral("Name"), QStringLiteral("Night"));
    EXPECT_FALSE(file.ok());
    file.writeInt(QStringLiteral("Mine"), QStringLiteral("Id"), 1);
    file.write(QStringLiteral("Mine"), QStringLiteral("Type"), QStringLiteral("VT100"));
    EXPECT_FALSE(file.clearSection(QStringLiteral("Other")));
    // One report to the user, not one per write.
    EXPECT_EQ(app.failures, 1);
}

TEST_F(ProfileFileWriterTest, WithoutAnApplicationNothingIsWritten)
{
    ASSERT_EQ(platform::AppBase::instance(), nullptr);
    ProfileFileWriter file(path(QStringLiteral("a.ini")));
    EXPECT_FALSE(file.ok());
    EXPECT_FALSE(file.clearSection(QStringLiteral("Mine")));
    file.write(QStringLiteral("Mine"), QStringLiteral("Name"), QStringLiteral("Night"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.ini"))));
}

} // namespace
