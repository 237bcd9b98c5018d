// Where a download's bytes go, decided as an ordinary user would meet it (nobody, in a child
// process: the tests run as root): the partial file beside a target the user may replace by a
// rename, the target itself where the user may only write into it, and a stopped run's partial
// file wherever one is there, so that a restart goes on in what it filled.

#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "testsupport/RunAsNobody.h"
#include "testsupport/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

bool Own(const QString& path, uid_t user, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), user, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

TEST(FtpDownloadPartTest, TheBytesGoBesideTheTargetUnlessOnlyWritingIntoItIsAllowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "deciding as another user needs root";
    struct Case
    {
        const char* name;
        uid_t folderOwner;
        gid_t folderGroup;
        mode_t folderMode;
        bool target;     // a file is there
        uid_t targetOwner;
        mode_t targetMode;
        bool part;       // a stopped run's partial file is there
        bool inPlace;    // the bytes go into the target itself
    };
    const Case cases[] = {
        {"the user's folder and file", kNobody, kNogroup, 0755, true, kNobody, 0644, false, false},
        {"nothing there yet", kNobody, kNogroup, 0755, false, 0, 0, false, false},
        {"the user's file, a folder the user may not write", 0, 0, 0755, true, kNobody, 0644, false, true},
        {"another's writable file in a sticky folder", 0, 0, 01777, true, 0, 0666, false, true},
        {"the user's own file in a sticky folder", 0, 0, 01777, true, kNobody, 0644, false, false},
        {"another's read-only file: refused, never written into", 0, kNogroup, 0775, true, 0, 0644, false, false},
        {"a stopped run's part beside another's file", 0, 0, 01777, true, 0, 0666, true, false},
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(Own(root.path(), 0, 0, 0755));
    QStringList targets;
    for (const Case& c : cases) {
        const QString folder = root.filePath(QString::number(targets.size()));
        const QString target = folder + "/data.bin";
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.target) {
            ASSERT_TRUE(testfiles::writeBytes(target, "old"));
            ASSERT_TRUE(Own(target, c.targetOwner, c.targetOwner == 0 ? 0 : kNogroup, c.targetMode)) << c.name;
        }
        if (c.part) {
            ASSERT_TRUE(testfiles::writeBytes(CFtpQueue::PartialPath(target), "part"));
            ASSERT_TRUE(Own(CFtpQueue::PartialPath(target), kNobody, kNogroup, 0644)) << c.name;
        }
        ASSERT_TRUE(Own(folder, c.folderOwner, c.folderGroup, c.folderMode)) << c.name;
        targets << target;
    }
    QByteArray answers;
    ASSERT_TRUE(testsupport::runAsNobody(
        [&targets] {
            QByteArray said;
            for (const QString& target : targets)
                said += CFtpQueue::LocalPartOf(target) == target ? "in place\n" : "beside\n";
            return said;
        },
        answers));
    const QList<QByteArray> lines = answers.split('\n');
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines.value(qsizetype(i)), cases[i].inPlace ? "in place" : "beside") << cases[i].name;
}

} // namespace
