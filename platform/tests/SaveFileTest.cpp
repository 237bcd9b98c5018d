// A file written whole for the user: renamed into place in a folder of the user's own, written in
// place anywhere else, and never through another user's link or into another user's file.
#include "platform/SaveFile.h"

#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 4242;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot open)");
}

using testfiles::inodeOf;
using testfiles::modeOf;

int save(const QString& path, const QByteArray& text, bool secret = false)
{
    platform::SaveFile file(path, secret);
    if (const int failed = file.Open(); failed != 0)
        return failed;
    file.Write(text);
    return file.Commit();
}

// A name as long as a folder takes (255 bytes) is saved too: the file made beside it for the
// rename has a name a folder takes.
TEST(SaveFileTest, TheLongestNameIsSavedByRename)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
    const QString file = folder.filePath(QString(255, u'n'));
    ASSERT_EQ(save(file, "old\n"), 0);
    const ino_t before = inodeOf(file);
    ASSERT_EQ(save(file, "new\n"), 0);
    EXPECT_EQ(readAll(file), "new\n");
    EXPECT_NE(inodeOf(file), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QString(255, u'n')}));
}

TEST(SaveFileTest, ASettingsFolderOfTheUsersOwnTakesTheTextByRename)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    const QString link = folder.filePath(QStringLiteral("link.ini"));
    ASSERT_EQ(save(file, "old\n"), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(file, link));
    const ino_t before = inodeOf(file);

    ASSERT_EQ(save(link, "new\n"), 0);
    EXPECT_EQ(readAll(file), QByteArray("new\n"));
    EXPECT_NE(inodeOf(file), before);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(modeOf(file), 0640u);
    // A secret's new file is the user's alone, and nothing is left beside it.
    ASSERT_EQ(save(folder.filePath(QStringLiteral("secret.ini")), "s\n", true), 0);
    EXPECT_EQ(modeOf(folder.filePath(QStringLiteral("secret.ini"))), 0600u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
    // A cancelled save leaves the file as it was.
    {
        platform::SaveFile cut(file);
        ASSERT_EQ(cut.Open(), 0);
        cut.Write("half");
    }
    EXPECT_EQ(readAll(file), QByteArray("new\n"));
    // A read-only file stays as it is.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    EXPECT_EQ(save(file, "x"), EACCES);
}

TEST(SaveFileTest, ElsewhereTheTextIsWrittenInPlaceByTheRule)
{
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& folder) {
            const QByteArray root = folder.toLocal8Bit();
            ASSERT_EQ(::mkdir((root + "/home").constData(), 0700), 0);
            ASSERT_EQ(::chown((root + "/home").constData(), kNobody, kNobody), 0);
            ASSERT_EQ(::mkdir((root + "/shared").constData(), 0777), 0);
            ASSERT_EQ(::chmod((root + "/shared").constData(), 0777), 0);
            ASSERT_EQ(::symlink((root + "/home/keys").constData(), (root + "/shared/theirs").constData()), 0);
            ASSERT_EQ(::lchown((root + "/shared/theirs").constData(), kOther, kOther), 0);
            ASSERT_EQ(::close(::open((root + "/shared/mine").constData(), O_WRONLY | O_CREAT, 0600)), 0);
            ASSERT_EQ(::chown((root + "/shared/mine").constData(), kNobody, kNobody), 0);
            // A file the user may write in a folder the user may not.
            ASSERT_EQ(::close(::open((root + "/granted").constData(), O_WRONLY | O_CREAT, 0666)), 0);
            ASSERT_EQ(::chmod((root + "/granted").constData(), 0666), 0);
            ASSERT_EQ(::chown((root + "/granted").constData(), kOther, kOther), 0);
        }))
        return;
    const QString prepared = testsupport::UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's names can be planted only by root";
    const QString keys = prepared + QStringLiteral("/home/keys");
    ASSERT_EQ(save(keys, "mine\n"), 0);

    platform::SaveFile theirs(prepared + QStringLiteral("/shared/theirs"));
    EXPECT_EQ(theirs.Open(), EACCES);
    EXPECT_EQ(theirs.Place().Refused(), platform::WritePlace::Refusal::Link);
    EXPECT_EQ(readAll(keys), QByteArray("mine\n"));

    // The user's own file where others write: in place, nothing made beside it.
    const QString mine = prepared + QStringLiteral("/shared/mine");
    const ino_t before = inodeOf(mine);
    ASSERT_EQ(save(mine, "text\n"), 0);
    EXPECT_EQ(readAll(mine), QByteArray("text\n"));
    EXPECT_EQ(inodeOf(mine), before);
    EXPECT_EQ(QDir(prepared + QStringLiteral("/shared")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("mine"), QStringLiteral("theirs")}));

    const QString granted = prepared + QStringLiteral("/granted");
    ASSERT_EQ(save(granted, "granted\n"), 0);
    EXPECT_EQ(readAll(granted), QByteArray("granted\n"));
}

} // namespace

// A user of a Debian desktop (umask 002, a group of the user's own) keeps 0775 folders: they are
// the user's own, and a save there is a rename, which a cut half way cannot leave half written;
// a folder whose group has another member takes the text in place.
TEST(SaveFileTest, ADesktopUsersGroupFolderTakesTheTextByRename)
{
    using Run = testsupport::UnprivilegedRun;
    if (Run::RanAsDesktopUser([](const QString& folder) {
            const QByteArray root = folder.toLocal8Bit();
            for (const auto& [name, group] : {std::pair{"Documents", Run::kDeskGroup},
                                              std::pair{"Team", Run::kTeamGroup}}) {
                ASSERT_EQ(::mkdir((root + '/' + name).constData(), 0775), 0);
                ASSERT_EQ(::chown((root + '/' + name).constData(), Run::kDesk, group), 0);
                ASSERT_EQ(::chmod((root + '/' + name).constData(), 0775), 0);
            }
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's groups can be laid out only by root";
    for (const auto& [name, byRename] : {std::pair{"Documents", true}, std::pair{"Team", false}}) {
        SCOPED_TRACE(name);
        const QString file = Run::PreparedFolder() + '/' + name + QStringLiteral("/Mine.tsp");
        ASSERT_EQ(save(file, "old\n"), 0);
        EXPECT_EQ(modeOf(file), 0664u);
        const ino_t before = inodeOf(file);
        ASSERT_EQ(save(file, "new\n"), 0);
        EXPECT_EQ(readAll(file), QByteArray("new\n"));
        EXPECT_EQ(inodeOf(file) != before, byRename);
    }
}
