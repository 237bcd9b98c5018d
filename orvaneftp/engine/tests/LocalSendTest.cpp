// What an upload reads to send out, as an ordinary user (nobody) meets it where another user
// (4242) planted names in a folder every user may write (testsupport::PlantedNames): a folder is
// listed with its files and folders only, another user's link, pipe and the user's own pipe each
// left out with the line that names it; a file is opened by the rule and a pipe only when named
// alone; a moved source goes only while its name still leads to the file sent.

#include "orvaneftp/engine/app/FtpStrings.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/LocalSendFolder.h"
#include "orvaneftp/engine/transfer/LocalSendSource.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::PlantedNames;

const QString kLinkRefused = " is another user's link in a folder other users may write: it is not followed";
const QString kPipeRefused = " is another user's pipe or device in a folder other users may write: nothing is read from it";
const QString kNoFile = "it is a pipe, a device or a socket, not a file";

// The lines an upload logs for the names left out, in order.
QStringList NotSentLines(const QList<LocalSendFolder::LeftOut>& leftOut)
{
    QStringList lines;
    for (const LocalSendFolder::LeftOut& each : leftOut)
        lines << LocalSendFolder::NotSentLine(each);
    lines.sort();
    return lines;
}

class LocalSendTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallFtpStringTables(); }
};

TEST_F(LocalSendTest, AFolderSentHoldsOnlyItsFilesAndFolders)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    ASSERT_TRUE(QDir().mkpath(planted.Path("shared/inner")));
    ASSERT_TRUE(testfiles::writeBytes(planted.Path("shared/plain.txt"), "plain"));
    const QString shared = planted.Path("shared") + u'/';

    LocalSendFolder folder;
    ASSERT_EQ(folder.Reach(planted.Path("shared")), 0);
    QList<LocalSendFolder::LeftOut> leftOut;
    int error = 0;
    CSortedFileList* listing = folder.Read(QString(), leftOut, error);
    ASSERT_NE(listing, nullptr) << error;
    QStringList listed;
    int position = 0;
    while (const CFileListItem* item = listing->GetNext(position))
        listed << item->Name + (item->IsFolder() ? "/" : "") + ' ' + QString::number(item->Size);
    listing->Release();
    // Another user's file is read as it is; the user's own link that leads nowhere is listed, its
    // transfer says why it fails.
    EXPECT_EQ(listed, QStringList({"inner/ 0", "mine-link 0", "plain.txt 5", "theirs-file 7"}));
    EXPECT_EQ(NotSentLines(leftOut), QStringList({shared + "mine-fifo is not sent: " + kNoFile,
                                    shared + "sub is not sent: " + shared + "sub" + kLinkRefused,
                                    shared + "theirs-fifo is not sent: " + kNoFile,
                                    shared + "theirs-link is not sent: " + shared + "theirs-link" + kLinkRefused}));

    // With a filter, a file it leaves out is neither listed nor said; a link is followed to learn
    // whether it is a folder.
    listing = folder.Read("*.txt", leftOut = {}, error);
    ASSERT_NE(listing, nullptr) << error;
    listed.clear();
    position = 0;
    while (const CFileListItem* item = listing->GetNext(position))
        listed << item->Name;
    listing->Release();
    EXPECT_EQ(listed, QStringList({"inner", "plain.txt"}));
    EXPECT_EQ(NotSentLines(leftOut), QStringList({shared + "sub is not sent: " + shared + "sub" + kLinkRefused,
                                    shared + "theirs-link is not sent: " + shared + "theirs-link" + kLinkRefused}));

    // Another user's link to the private folder is no folder to send, named or reached from above.
    LocalSendFolder sub;
    EXPECT_EQ(sub.Reach(shared + "sub"), EACCES);
    EXPECT_EQ(sub.Refusal(), shared + "sub" + kLinkRefused);
    EXPECT_EQ(sub.ReachIn(folder, "sub"), EACCES);
    LocalSendFolder inner;
    EXPECT_EQ(inner.ReachIn(folder, "inner"), 0);
    EXPECT_EQ(inner.Path(), shared + "inner/");

    // Reached and read in one, named or from the folder above: a folder that cannot be had is
    // named once, with why.
    for (const LocalSendFolder* within : {static_cast<const LocalSendFolder*>(nullptr), static_cast<const LocalSendFolder*>(&folder)}) {
        SCOPED_TRACE(within != nullptr ? "from the folder above" : "named");
        for (const auto& [name, line] : {std::pair{"sub", shared + "sub is not sent: " + shared + "sub" + kLinkRefused},
                                         std::pair{"gone", shared + "gone is not sent: No such file or directory"}}) {
            LocalSendFolder missing;
            leftOut.clear();
            EXPECT_EQ(missing.ReachAndRead(shared + name, within, QString(), leftOut), nullptr);
            EXPECT_EQ(NotSentLines(leftOut), QStringList({line}));
        }
        LocalSendFolder read;
        leftOut.clear();
        listing = read.ReachAndRead(shared + "inner/", within, QString(), leftOut);
        ASSERT_NE(listing, nullptr);
        EXPECT_EQ(listing->Count(), 0);
        listing->Release();
        EXPECT_TRUE(leftOut.isEmpty());
    }
    planted.ExpectUntouched();
}

TEST_F(LocalSendTest, AFileSentIsOpenedByTheRuleAndAPipeOnlyNamedAlone)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    const QString shared = planted.Path("shared") + u'/';
    const struct
    {
        const char* name;
        bool pipeToo;
        LocalSendSource::Outcome outcome;
        QString cause;
    } cases[] = {
        {"private/secret", false, LocalSendSource::kOpened, QString()},
        {"shared/theirs-file", false, LocalSendSource::kOpened, QString()},
        {"shared/theirs-link", false, LocalSendSource::kNotSent, shared + "theirs-link" + kLinkRefused},
        {"shared/sub/secret", false, LocalSendSource::kNotSent, shared + "sub" + kLinkRefused},
        {"shared/theirs-fifo", true, LocalSendSource::kNotSent, shared + "theirs-fifo" + kPipeRefused},
        {"shared/mine-fifo", false, LocalSendSource::kNotSent, kNoFile},
        {"shared/mine-fifo", true, LocalSendSource::kOpened, QString()},
        {"shared/mine-link", false, LocalSendSource::kFailed, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.pipeToo ? ", named alone" : ""));
        LocalSendSource source;
        // Opening never waits, not even for a pipe nobody writes.
        EXPECT_EQ(source.Open(planted.Path(c.name), c.pipeToo), c.outcome);
        EXPECT_EQ(source.Cause(), c.cause);
        if (c.outcome == LocalSendSource::kNotSent) {
            EXPECT_EQ(source.NotSent(), planted.Path(c.name) + " is not sent: " + c.cause);
        }
        if (c.outcome == LocalSendSource::kFailed) {
            EXPECT_EQ(source.Error(), ENOENT);
        }
        const int fd = source.TakeDescriptor();
        EXPECT_EQ(fd >= 0, c.outcome == LocalSendSource::kOpened);
        if (fd >= 0)
            ::close(fd);
    }
    planted.ExpectUntouched();
}

TEST_F(LocalSendTest, AMovedSourceGoesOnlyWhileItsNameLeadsToTheFileSent)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    const QString up = planted.Path("shared/up");
    ASSERT_TRUE(QDir().mkpath(up));
    ASSERT_TRUE(testfiles::writeBytes(up + "/sent.txt", "sent"));
    LocalSendSource source;
    ASSERT_EQ(source.Open(up + "/sent.txt", false), LocalSendSource::kOpened);
    ::close(source.TakeDescriptor());
    const struct stat sent = source.Status();

    // Another file came to the name: both stay, and the line says why.
    ASSERT_EQ(::rename(QFile::encodeName(up + "/sent.txt").constData(), QFile::encodeName(up + "/away.txt").constData()), 0);
    ASSERT_TRUE(testfiles::writeBytes(up + "/sent.txt", "another"));
    EXPECT_EQ(LocalSendSource::RemoveSent(up + "/sent.txt", sent),
              "The source " + up + "/sent.txt is kept: its name no longer leads to the file sent");
    EXPECT_EQ(testfiles::readBytes(up + "/sent.txt"), "another");
    EXPECT_EQ(testfiles::readBytes(up + "/away.txt"), "sent");
    // Below another user's link to the private folder: kept, the link named.
    int error = 0;
    EXPECT_EQ(LocalSendSource::RemoveSent(planted.Path("shared/sub/secret"), sent, &error),
              "The source " + planted.Path("shared/sub/secret") + " is kept: " + planted.Path("shared/sub") + kLinkRefused);
    EXPECT_EQ(error, EACCES);
    // The user's own link to the file sent, moved: the link goes, the file it led to stays.
    ASSERT_TRUE(QFile::link(up + "/away.txt", up + "/link.txt"));
    EXPECT_EQ(LocalSendSource::RemoveSent(up + "/link.txt", sent, &error), QString());
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(QFileInfo(up + "/link.txt").isSymLink());
    EXPECT_EQ(testfiles::readBytes(up + "/away.txt"), "sent");
    // A link that leads elsewhere now is kept.
    ASSERT_TRUE(QFile::link(up + "/sent.txt", up + "/elsewhere.txt"));
    EXPECT_EQ(LocalSendSource::RemoveSent(up + "/elsewhere.txt", sent, &error),
              "The source " + up + "/elsewhere.txt is kept: its name no longer leads to the file sent");
    EXPECT_TRUE(QFileInfo(up + "/elsewhere.txt").isSymLink());
    // The file sent, at its name: removed.
    EXPECT_EQ(LocalSendSource::RemoveSent(up + "/away.txt", sent, &error), QString());
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(QFile::exists(up + "/away.txt"));
    planted.ExpectUntouched();
}

} // namespace
