/*
 * Checks CreateFolder against real folders: by its return code, by the refusal text and by what is
 * on disk afterwards. The first test tries paths in a temporary folder and expects 0 or an error
 * code. The second needs root to plant names of several owners, then makes its checks as an
 * unprivileged user, and is skipped where no such tree could be prepared. In both, the rows of a
 * table share one folder tree, so what one row makes is there for the next.
 */
#include "termora/shell/CreateFolder.h"

#include "common/CommonStrings.h"
#include "platform/StringTable.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(CreateFolderTest, CodesForEachCase)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.path() + QLatin1Char('/');
    QFile file(root + QStringLiteral("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case
    {
        QString folder;
        int code;
    };
    const Case cases[] = {
        {temp.path(), 0},                                 // exists
        {root, 0},                                        // exists, trailing '/'
        {root + QStringLiteral("new/"), 0},               // made
        {root + QStringLiteral("other"), 0},              // made, no trailing '/'
        {root + QStringLiteral("plain"), 161},            // a file of that name
        {root + QStringLiteral("plain/"), 161},
        {root + QStringLiteral("missing/child/"), ENOENT}, // only one level is made
        {root + QStringLiteral("plain/child"), ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(CreateFolder(c.folder), c.code);
        if (c.code == 0) {
            EXPECT_TRUE(QFileInfo(c.folder).isDir());
        }
    }
    // The ENOENT row must leave nothing behind: the parent of child is not made on the way.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("missing")));
}


// As a user who is not root, among other users' names in a folder everyone may write: the folder
// Termora takes as its own must be the user's and closed to other users' writes; another user's
// folder or link is refused with what was refused named, and nothing is made through it.
TEST(CreateFolderTest, OnlyAFolderOfTheUsersOwnIsTaken)
{
    // The lambda plants the tree. On true the test ends here; on false it goes on with the folder
    // that PreparedFolder names.
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/home"), 0700, planted::kNobody));
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/shared"), 0777, 0));
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/shared/theirs"), 0755, planted::kOther));
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/shared/open"), 0777, planted::kNobody));
            // Both links lead to the same home folder, owned by kNobody with mode 0700, so only
            // the link's owner sets the refused to-home apart from the accepted my-home.
            ASSERT_TRUE(planted::link(root + QStringLiteral("/home"),
                                      root + QStringLiteral("/shared/to-home"), planted::kOther));
            ASSERT_TRUE(planted::link(root + QStringLiteral("/home"),
                                      root + QStringLiteral("/shared/my-home"), planted::kNobody));
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's names can be made only by root";
    // Installed before the first CreateFolder call, since the full wording of its refusals is
    // compared below.
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    const QString refusedFolder =
        QStringLiteral(" is not a folder of your own, or other users may write it: it is not used");
    const QString refusedLink =
        QStringLiteral(" is another user's link in a folder other users may write: it is not followed");
    struct Case
    {
        const char* name;
        QString folder;
        int code;
        QString refusal;
    };
    // The refusal names the folder or link that was turned down, without a trailing slash: asking
    // for /shared/to-home/Termora/ gives the text for /shared/to-home, not for Termora.
    const Case cases[] = {
        {"another user's folder", root + QStringLiteral("/shared/theirs/"), EACCES,
         root + QStringLiteral("/shared/theirs") + refusedFolder},
        {"the user's own that others may write", root + QStringLiteral("/shared/open"), EACCES,
         root + QStringLiteral("/shared/open") + refusedFolder},
        {"a folder made through another user's link", root + QStringLiteral("/shared/to-home/Termora/"),
         EACCES, root + QStringLiteral("/shared/to-home") + refusedLink},
        {"another user's link at the name", root + QStringLiteral("/shared/to-home"), EACCES,
         root + QStringLiteral("/shared/to-home") + refusedLink},
        {"a new folder where others write", root + QStringLiteral("/shared/mine/"), 0, QString()},
        {"a folder made through the user's own link", root + QStringLiteral("/shared/my-home/Orvane"),
         0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that no row expects: the rows with code 0 pass only if CreateFolder empties the
        // text, not if it leaves it alone.
        QString refusal = QStringLiteral("(untouched)");
        EXPECT_EQ(CreateFolder(c.folder, &refusal), c.code);
        EXPECT_EQ(refusal, c.refusal);
    }
    // Termora was asked for through the other user's link and must not appear in home; Orvane came
    // through the user's own link and must be there.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/home/Termora")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/home/Orvane")).isDir());
    // Made for the user alone, whatever the umask.
    EXPECT_EQ(testfiles::modeOf(root + QStringLiteral("/shared/mine")), 0700u);
}

} // namespace
