// The names of a folder a program keeps, as a desktop user (umask 002, a group of one) meets them
// after the folder was open to a team: only a regular file of the user's own, with one name, that
// no other user may write is read or written there (the user's own link to one is followed);
// nothing there is waited on; what is made there is the user's alone. A folder the program does
// not keep is read as it always was.
#include "platform/KeptFile.h"
#include "platform/SaveFile.h"
#include "platform/WritePlace.h"

#include "testsupport/PlantedFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = testsupport::UnprivilegedRun;

void prepareKept(const QString& root)
{
    for (const char* folder : {"/kept", "/elsewhere"}) {
        const QString at = root + folder;
        ASSERT_TRUE(planted::folder(at, 0755, Run::kDesk, Run::kDeskGroup));
        ASSERT_TRUE(planted::file(at + "/own.tsp", "own\n", 0644, Run::kDesk));
        ASSERT_TRUE(planted::file(at + "/desktop.tsp", "desktop\n", 0664, Run::kDesk));
        ASSERT_TRUE(planted::file(at + "/team.tsp", "team\n", 0664, Run::kDesk));
        ASSERT_EQ(::chown(QFile::encodeName(at + "/team.tsp").constData(), Run::kDesk, Run::kTeamGroup), 0);
        ASSERT_TRUE(planted::file(at + "/open.tsp", "open\n", 0666, Run::kDesk));
        ASSERT_TRUE(planted::file(at + "/theirs.tsp", "theirs\n", 0644, Run::kOther));
        ASSERT_TRUE(planted::file(at + "/twice.tsp", "twice\n", 0600, Run::kDesk));
        ASSERT_EQ(::link(QFile::encodeName(at + "/twice.tsp").constData(),
                         QFile::encodeName(at + "/twice-again").constData()), 0);
        ASSERT_TRUE(planted::fifo(at + "/fifo.tsp", Run::kDesk));
        ASSERT_TRUE(planted::fifo(at + "/their-fifo.tsp", Run::kOther));
        ASSERT_TRUE(planted::link(at + "/own.tsp", at + "/link.tsp", Run::kDesk));
        ASSERT_TRUE(planted::link(at + "/own.tsp", at + "/their-link.tsp", Run::kOther));
        ASSERT_TRUE(planted::folder(at + "/Scripts", 0755, Run::kDesk, Run::kDeskGroup));
    }
}

QByteArray readKeptOpened(int fd)
{
    QByteArray bytes;
    char buffer[64];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

} // namespace

// The desktop user's run on the folders laid out, with "kept" kept by the program.
class KeptFileTest : public ::testing::Test
{
protected:
    // True when the test goes on here, as the desktop user.
    bool RunsHere()
    {
        if (Run::RanAsDesktopUser(prepareKept))
            return false;
        if (!Run::IsDesktopUser()) {
            [] { GTEST_SKIP() << "the desktop user's files can be laid out only by root"; }();
            return false;
        }
        root = Run::PreparedFolder();
        EXPECT_EQ(platform::KeptFile::KeepFolder(QFile::encodeName(root + "/kept").constData()), 0);
        return true;
    }
    void TearDown() override { platform::KeptFile::Forget(); }

    QString root;
};

TEST_F(KeptFileTest, OnlyTheUsersOwnFileThatNobodyElseMayWriteIsReadInAKeptFolder)
{
    if (!RunsHere())
        return;
    const struct
    {
        const char* name;
        bool readInKept;
        const char* bytes;
    } cases[] = {
        {"own.tsp", true, "own\n"},
        {"desktop.tsp", true, "desktop\n"},   // 0664 of the user's group of one
        {"team.tsp", false, "team\n"},        // the team may write it
        {"open.tsp", false, "open\n"},        // everybody may write it
        {"theirs.tsp", false, "theirs\n"},    // another user's
        {"twice.tsp", false, "twice\n"},      // a second name
        {"link.tsp", true, "own\n"},          // the user's own link to the user's own file
        {"their-link.tsp", false, "own\n"},   // another user's link
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"/kept/", "/elsewhere/"}) {
            SCOPED_TRACE(folder);
            const bool kept = folder[1] == 'k';
            const QByteArray path = QFile::encodeName(root + folder + c.name);
            const int expected = kept && !c.readInKept ? EACCES : 0;
            EXPECT_EQ(platform::KeptFile::Look(path.constData()), expected);
            int fd = -1;
            ASSERT_EQ(platform::KeptFile::Open(path.constData(), fd), expected);
            if (fd >= 0) {
                EXPECT_EQ(readKeptOpened(fd), QByteArray(c.bytes));
            }
        }
    }
    // Nothing at the name; a pipe, the user's own or another user's, is never waited on in a kept
    // folder.
    int fd = -1;
    EXPECT_EQ(platform::KeptFile::Open(QFile::encodeName(root + "/kept/none.tsp").constData(), fd), ENOENT);
    for (const char* fifo : {"/kept/fifo.tsp", "/kept/their-fifo.tsp"}) {
        EXPECT_EQ(platform::KeptFile::Open(QFile::encodeName(root + fifo).constData(), fd), EACCES);
        EXPECT_EQ(fd, -1);
    }
    // What the program's readers pass over, for it to say once.
    std::vector<std::string> refused = platform::KeptFile::RefusedNames(QFile::encodeName(root + "/kept").constData());
    std::sort(refused.begin(), refused.end());
    const std::vector<std::string> expected = {"fifo.tsp", "open.tsp", "team.tsp", "their-fifo.tsp",
                                               "their-link.tsp", "theirs.tsp", "twice-again", "twice.tsp"};
    EXPECT_EQ(refused, expected);
    EXPECT_TRUE(platform::KeptFile::FirstRefusal("theirs.tsp"));
    EXPECT_FALSE(platform::KeptFile::FirstRefusal("theirs.tsp"));
}

TEST_F(KeptFileTest, WhatIsWrittenInAKeptFolderIsTheUsersAlone)
{
    if (!RunsHere())
        return;
    const auto save = [](const QString& path) {
        platform::SaveFile file(path);
        int failed = file.Open();
        if (failed == 0 && file.Write("saved\n") != 6)
            failed = EIO;
        return failed == 0 ? file.Commit() : failed;
    };
    const auto modeOf = [](const QString& path) {
        struct stat status{};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0u;
    };
    // A new file, and the user's own group-of-one file written again: no group write, whatever
    // the umask (002) gives; elsewhere the umask holds as it did.
    EXPECT_EQ(save(root + "/kept/new.tsp"), 0);
    EXPECT_EQ(modeOf(root + "/kept/new.tsp"), 0644u);
    EXPECT_EQ(save(root + "/kept/desktop.tsp"), 0);
    EXPECT_EQ(modeOf(root + "/kept/desktop.tsp"), 0644u);
    EXPECT_EQ(save(root + "/elsewhere/new.tsp"), 0);
    EXPECT_EQ(modeOf(root + "/elsewhere/new.tsp"), 0664u);
    platform::WritePlace place;
    int fd = -1;
    ASSERT_EQ(place.Open(QFile::encodeName(root + "/kept/log.txt").constData(), O_CREAT | O_APPEND, 0666, fd), 0);
    ::close(fd);
    EXPECT_EQ(modeOf(root + "/kept/log.txt"), 0644u);
    // Another user's file, or a file others may write, is not written there: refused as the
    // kept folder's.
    for (const char* name : {"theirs.tsp", "team.tsp", "open.tsp"}) {
        SCOPED_TRACE(name);
        platform::SaveFile file(root + "/kept/" + name);
        EXPECT_EQ(file.Open(), EACCES);
        EXPECT_EQ(file.Place().Refused(), platform::WritePlace::Refusal::Kept);
        EXPECT_EQ(place.Open(QFile::encodeName(root + "/kept/" + name).constData(), O_APPEND, 0, fd), EACCES);
    }
    // Nor is another user's link there followed (it leads to the user's own file).
    EXPECT_EQ(place.Open(QFile::encodeName(root + "/kept/their-link.tsp").constData(), O_APPEND, 0, fd), EACCES);
    EXPECT_EQ(place.Refused(), platform::WritePlace::Refusal::Link);
    EXPECT_EQ(modeOf(root + "/kept/theirs.tsp"), 0644u);
    QFile own(root + "/kept/own.tsp");
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("own\n"));
}
