// The files the FTP engine writes for the user under names that settings give (a session's queue
// file, the host type table), run as nobody: another user's (uid 4242) link at the name, in a
// folder every user may write, leading to the user's own file, and at a folder above the name,
// leading to the user's private folder. Each write fails with the refusal (EACCES), and the user's
// file keeps its bytes; the same writes into the user's own folder go on.

#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/transfer/CFtpQueueFile.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 4242;
constexpr uid_t kNobody = 65534;
const QByteArray kOwn = "the user's own file\n";

// mine/ (the user's, 0700) with own.dat; open/ (root's, 0777) with the other user's links
// at.dat (to mine/own.dat) and sub (to mine).
void LayOut(const QString& root)
{
    ASSERT_TRUE(QDir().mkpath(root + "/mine"));
    ASSERT_TRUE(QDir().mkpath(root + "/open"));
    ASSERT_TRUE(testfiles::writeBytes(root + "/mine/own.dat", kOwn));
    for (const char* path : {"/mine/own.dat", "/mine"})
        ASSERT_EQ(::chown(QFile::encodeName(root + path).constData(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/mine").constData(), 0700), 0);
    for (const auto& [name, target] : {std::pair{"/open/at.dat", "/mine/own.dat"}, std::pair{"/open/sub", "/mine"}}) {
        const QByteArray link = QFile::encodeName(root + name);
        ASSERT_EQ(::symlink(QFile::encodeName(root + target).constData(), link.constData()), 0);
        ASSERT_EQ(::lchown(link.constData(), kOtherUser, kOtherUser), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/open").constData(), 0777), 0);
}

TEST(FtpWritersRefuseOtherUsersNamesTest, QueueFileAndHostTypeTableAreNotWrittenThroughAnotherUsersLink)
{
    if (testsupport::UnprivilegedRun::RanAsNobody(LayOut))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's links are laid out by root";
    const struct
    {
        const char* writer;
        std::function<int(const QString&)> write; // 0 or the errno
    } writers[] = {
        {"queue file",
         [](const QString& path) {
             CFtpQueueFile file;
             int error = 0;
             const bool created = file.Create(path, &error);
             file.Close();
             return created ? 0 : error;
         }},
        {"host type table",
         [](const QString& path) {
             CHostTypeTable table;
             table.Read(CHostTypeTable::ShippedText());
             return table.Save(path) ? 0 : EACCES;
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.writer);
        for (const char* name : {"/open/at.dat", "/open/sub/own.dat"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(writer.write(root + name), EACCES);
            EXPECT_EQ(testfiles::readBytes(root + "/mine/own.dat"), kOwn);
            EXPECT_EQ(QDir(root + "/mine").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList({"own.dat"}));
        }
        // The user's own folder takes the file.
        EXPECT_EQ(writer.write(root + "/mine/written.dat"), 0);
        EXPECT_TRUE(QFile::remove(root + "/mine/written.dat"));
    }
}

} // namespace
