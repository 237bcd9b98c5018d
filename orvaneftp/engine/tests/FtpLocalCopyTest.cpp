// The local list's copy and move of local files (CFtpDoc::CopyLocalFiles), as the paste runs it:
// what is copied is read as an upload reads it, so another user's link where other users may write
// (testsupport::PlantedNames, met as an ordinary user) is not followed and is named once, a pipe is
// never opened, and the user's own link is followed as before; each folder made takes its source
// folder's mode less the umask, as cp -r makes it; a link back to a folder being copied is not
// followed again; a move to another file system copies and then removes what went whole, also
// when the user cancels it half way.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::PlantedNames;

const QString kLinkRefused = " is another user's link in a folder other users may write: it is not followed";
const QString kPipeRefused = " is another user's pipe or device in a folder other users may write: nothing is read from it";
const QString kNoFile = "it is a pipe, a device or a socket, not a file";

// Lines sorted, one a line, as a failure shows them.
std::string Lines(QStringList lines)
{
    lines.sort();
    return lines.join(u'\n').toStdString();
}

struct CopyBed : FtpAppSandbox
{
    CopyBed()
    {
        app.InitInstance({}, 0);
        doc = std::make_unique<CFtpDoc>(app);
    }
    // The lines of the one message the copy showed, sorted; empty when it showed none.
    std::string Said() const
    {
        EXPECT_LE(windows.warnings.size(), 1);
        return Lines(windows.warnings.isEmpty() ? QStringList() : windows.warnings.front().split(u'\n'));
    }
    std::unique_ptr<CFtpDoc> doc;
};

QString NotCopied(const QString& source, const QString& destination, const QString& cause)
{
    return "Could not copy " + source + " to " + destination + ": " + cause;
}

// Every name below the folder (folders end in "/"), sorted, one a line.
std::string NamesBelow(const QString& folder)
{
    QStringList names;
    const QDir top(folder);
    QList<QString> pending = {folder};
    while (!pending.isEmpty()) {
        const QString at = pending.takeFirst();
        for (const QFileInfo& entry : QDir(at).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot)) {
            const bool isFolder = entry.isDir() && !entry.isSymLink();
            names << top.relativeFilePath(entry.filePath()) + (isFolder ? "/" : "");
            if (isFolder)
                pending << entry.filePath();
        }
    }
    return Lines(names);
}

// Made as the test's user, with exactly this mode.
void MakeFolder(const QString& path, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    ASSERT_TRUE(testfiles::writeBytes(path, bytes)) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskGuard() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A shared folder (every user may write it) holding another user's links to the user's private
// folder and file, another user's pipe and file, the user's own pipe and the user's own link to
// a private folder of the user's, copied whole: the user's files and folders arrive, the private
// folders 0700; no name or byte of what another user's link leads to, and each name left out is
// named once in the one message. Named alone, another user's link (at the name or on the way) and
// a pipe are refused the same way.
TEST(FtpLocalCopyTest, ACopyReadsItsSourceAsAnUploadReadsIt)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    ASSERT_NO_FATAL_FAILURE(MakeFolder(planted.Path("private/mine"), 0700));
    ASSERT_NO_FATAL_FAILURE(WriteFile(planted.Path("private/mine/own.txt"), "own"));
    ASSERT_NO_FATAL_FAILURE(MakeFolder(planted.Path("shared/closed"), 0700));
    ASSERT_NO_FATAL_FAILURE(WriteFile(planted.Path("shared/closed/inner.txt"), "inner", 0600));
    ASSERT_NO_FATAL_FAILURE(WriteFile(planted.Path("shared/plain.txt"), "plain"));
    const QString shared = planted.Path("shared");
    const UmaskGuard umask(022);
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QString into = target.path() + "/shared";

    CopyBed bed;
    EXPECT_EQ(bed.doc->CopyLocalFiles({shared}, target.path(), false), 4);
    EXPECT_EQ(NamesBelow(target.path()),
              Lines({"shared/", "shared/closed/", "shared/closed/inner.txt", "shared/mine-link/",
                           "shared/mine-link/own.txt", "shared/plain.txt", "shared/theirs-file"}));
    EXPECT_EQ(bed.Said(), Lines({NotCopied(shared + "/mine-fifo", into + "/mine-fifo", kNoFile),
                                       NotCopied(shared + "/sub", into + "/sub", shared + "/sub" + kLinkRefused),
                                       NotCopied(shared + "/theirs-fifo", into + "/theirs-fifo", kNoFile),
                                       NotCopied(shared + "/theirs-link", into + "/theirs-link",
                                                 shared + "/theirs-link" + kLinkRefused)}));
    EXPECT_EQ(testfiles::readBytes(into + "/closed/inner.txt"), "inner");
    EXPECT_EQ(testfiles::readBytes(into + "/mine-link/own.txt"), "own");
    EXPECT_EQ(testfiles::readBytes(into + "/theirs-file"), PlantedNames::kTheirs);
    for (const QString& file : testfiles::filesBelow(target.path()))
        EXPECT_FALSE(testfiles::readBytes(target.path() + "/" + file).contains(PlantedNames::kSecret)) << file.toStdString();
    // Each folder as cp -r makes it; the files keep their modes.
    EXPECT_EQ(testfiles::modeOf(into), 0755u);
    EXPECT_EQ(testfiles::modeOf(into + "/closed"), 0700u);
    EXPECT_EQ(testfiles::modeOf(into + "/mine-link"), 0700u);
    EXPECT_EQ(testfiles::modeOf(into + "/closed/inner.txt"), 0600u);

    // Named alone.
    const struct
    {
        const char* name;
        QString cause;
    } alone[] = {
        {"shared/sub", shared + "/sub" + kLinkRefused},
        {"shared/sub/secret", shared + "/sub" + kLinkRefused},
        {"shared/theirs-link", shared + "/theirs-link" + kLinkRefused},
        {"shared/theirs-fifo", shared + "/theirs-fifo" + kPipeRefused},
        {"shared/mine-fifo", kNoFile},
    };
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    for (const auto& each : alone) {
        SCOPED_TRACE(each.name);
        CopyBed named;
        const QString source = planted.Path(each.name);
        EXPECT_EQ(named.doc->CopyLocalFiles({source}, second.path(), false), 1);
        EXPECT_EQ(named.Said(), Lines({NotCopied(source, second.path() + source.mid(source.lastIndexOf(u'/')),
                                                       each.cause)}));
    }
    EXPECT_EQ(NamesBelow(second.path()), "");
    planted.ExpectUntouched();
}

// Each folder made takes its source folder's mode less the umask, as cp -r makes it, also one
// the user may not write (filled first); the files keep their modes; a folder that is there
// already keeps its own.
TEST(FtpLocalCopyTest, AFolderMadeTakesItsSourcesModeLessTheUmask)
{
    // As an ordinary user, who may not fill a folder without write permission.
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    const struct
    {
        mode_t source;
        mode_t umask;
        mode_t copied;
    } cases[] = {
        {0700, 022, 0700}, {0755, 022, 0755}, {0777, 022, 0755}, {0775, 002, 0775},
        {0777, 077, 0700}, {0750, 027, 0750}, {0555, 022, 0555}, {01777, 022, 01755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.source, 8).toStdString() + " under umask " + QString::number(c.umask, 8).toStdString());
        QTemporaryDir source;
        QTemporaryDir target;
        ASSERT_TRUE(source.isValid() && target.isValid());
        const QString folder = source.path() + "/folder";
        ASSERT_NO_FATAL_FAILURE(MakeFolder(folder + "/inner", 0700));
        ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/inner/file.txt", "file", 0640));
        ASSERT_NO_FATAL_FAILURE(WriteFile(folder + "/open.txt", "open", 0666));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.source), 0);
        CopyBed bed;
        {
            const UmaskGuard umask(c.umask);
            EXPECT_EQ(bed.doc->CopyLocalFiles({folder}, target.path(), false), 0);
        }
        EXPECT_EQ(bed.Said(), "");
        EXPECT_EQ(testfiles::modeOf(target.path() + "/folder"), c.copied);
        EXPECT_EQ(testfiles::modeOf(target.path() + "/folder/inner"), 0700u & ~c.umask);
        EXPECT_EQ(testfiles::modeOf(target.path() + "/folder/inner/file.txt"), 0640u);
        EXPECT_EQ(testfiles::modeOf(target.path() + "/folder/open.txt"), 0666u);
        EXPECT_EQ(testfiles::readBytes(target.path() + "/folder/inner/file.txt"), "file");
        for (const QString& made : {folder, target.path() + "/folder"})
            ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0700), 0);
    }

    // Into a folder that is there: its mode stays.
    QTemporaryDir source;
    QTemporaryDir target;
    ASSERT_NO_FATAL_FAILURE(MakeFolder(source.path() + "/folder", 0700));
    ASSERT_NO_FATAL_FAILURE(WriteFile(source.path() + "/folder/new.txt", "new"));
    ASSERT_NO_FATAL_FAILURE(MakeFolder(target.path() + "/folder", 0750));
    CopyBed bed;
    EXPECT_EQ(bed.doc->CopyLocalFiles({source.path() + "/folder"}, target.path(), false), 0);
    EXPECT_EQ(testfiles::modeOf(target.path() + "/folder"), 0750u);
    EXPECT_EQ(testfiles::readBytes(target.path() + "/folder/new.txt"), "new");
}

// The user's own links that lead back to a folder being copied (the folder itself, one above
// it), or into the copy being made, are copied once: the walk does not go round again, and says
// where it stopped.
TEST(FtpLocalCopyTest, ALinkBackToAFolderBeingCopiedIsNotFollowedAgain)
{
    QTemporaryDir source;
    QTemporaryDir target;
    ASSERT_TRUE(source.isValid() && target.isValid());
    const QString top = source.path() + "/top";
    ASSERT_NO_FATAL_FAILURE(MakeFolder(top + "/inner", 0755));
    ASSERT_NO_FATAL_FAILURE(WriteFile(top + "/inner/file.txt", "file"));
    ASSERT_TRUE(QFile::link(".", top + "/itself"));
    ASSERT_TRUE(QFile::link(top, top + "/inner/up"));
    ASSERT_TRUE(QFile::link(target.path() + "/top", top + "/copy"));
    CopyBed bed;
    EXPECT_EQ(bed.doc->CopyLocalFiles({top}, target.path(), false), 3);
    const QString into = target.path() + "/top";
    EXPECT_EQ(NamesBelow(target.path()), Lines({"top/", "top/inner/", "top/inner/file.txt"}));
    const QString round = "it leads back to a folder this copy is in";
    EXPECT_EQ(bed.Said(), Lines({NotCopied(top + "/copy", into + "/copy", round),
                                       NotCopied(top + "/inner/up", into + "/inner/up", round),
                                       NotCopied(top + "/itself", into + "/itself", round)}));
}

// A cut pasted onto another file system (rename fails there) copies and removes each file that
// went whole, then each folder emptied; cancelled at a replace question half way, nothing is lost:
// every file is whole in one place, the one asked about where it was, and the folders made have
// their modes.
TEST(FtpLocalCopyTest, AMoveToAnotherFileSystemRemovesOnlyWhatWentWhole)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    QTemporaryDir source(QDir::tempPath() + "/orvaneftp-move-XXXXXX");
    QTemporaryDir target(QStringLiteral("/dev/shm/orvaneftp-move-XXXXXX"));
    ASSERT_TRUE(source.isValid() && target.isValid()) << "a tmpfs at /dev/shm";
    struct stat disk{};
    struct stat memory{};
    ASSERT_EQ(::stat(QFile::encodeName(source.path()).constData(), &disk), 0);
    ASSERT_EQ(::stat(QFile::encodeName(target.path()).constData(), &memory), 0);
    ASSERT_NE(disk.st_dev, memory.st_dev) << "the temporary folder and /dev/shm are one file system";
    const UmaskGuard umask(022);
    const auto layOut = [&] {
        ASSERT_NO_FATAL_FAILURE(MakeFolder(source.path() + "/moved/closed", 0700));
        ASSERT_NO_FATAL_FAILURE(WriteFile(source.path() + "/moved/closed/inner.txt", "inner", 0600));
        ASSERT_NO_FATAL_FAILURE(WriteFile(source.path() + "/moved/a.txt", "a"));
        ASSERT_NO_FATAL_FAILURE(WriteFile(source.path() + "/moved/z.txt", "z"));
        ASSERT_EQ(::chmod(QFile::encodeName(source.path() + "/moved").constData(), 0750), 0);
    };
    ASSERT_NO_FATAL_FAILURE(layOut());
    CopyBed bed;
    EXPECT_EQ(bed.doc->CopyLocalFiles({source.path() + "/moved"}, target.path(), true), 0);
    EXPECT_EQ(bed.Said(), "");
    EXPECT_EQ(NamesBelow(source.path()), "");
    EXPECT_EQ(NamesBelow(target.path()),
              Lines({"moved/", "moved/a.txt", "moved/closed/", "moved/closed/inner.txt", "moved/z.txt"}));
    EXPECT_EQ(testfiles::modeOf(target.path() + "/moved"), 0750u);
    EXPECT_EQ(testfiles::modeOf(target.path() + "/moved/closed"), 0700u);
    EXPECT_EQ(testfiles::readBytes(target.path() + "/moved/closed/inner.txt"), "inner");

    // Again into another folder that holds one of the names: Cancel at its question.
    QTemporaryDir second(QStringLiteral("/dev/shm/orvaneftp-move-XXXXXX"));
    ASSERT_TRUE(second.isValid());
    ASSERT_NO_FATAL_FAILURE(layOut());
    ASSERT_NO_FATAL_FAILURE(MakeFolder(second.path() + "/moved/closed", 0755));
    ASSERT_NO_FATAL_FAILURE(WriteFile(second.path() + "/moved/closed/inner.txt", "there before"));
    CopyBed cancelled;
    cancelled.windows.replaceAnswers = {FtpUserInterface::kReplaceCancel};
    EXPECT_GE(cancelled.doc->CopyLocalFiles({source.path() + "/moved"}, second.path(), true), 1);
    EXPECT_EQ(Lines(cancelled.windows.replacesAsked), Lines({second.path() + "/moved/closed/inner.txt"}));
    EXPECT_EQ(testfiles::readBytes(second.path() + "/moved/closed/inner.txt"), "there before");
    EXPECT_EQ(testfiles::readBytes(source.path() + "/moved/closed/inner.txt"), "inner");
    for (const char* name : {"a.txt", "z.txt"}) {
        const bool left = QFile::exists(source.path() + "/moved/" + name);
        const bool arrived = QFile::exists(second.path() + "/moved/" + name);
        EXPECT_NE(left, arrived) << name;
        EXPECT_EQ(testfiles::readBytes((left ? source.path() : second.path()) + "/moved/" + name), QByteArray(name, 1))
            << name;
    }
    EXPECT_EQ(testfiles::modeOf(source.path() + "/moved"), 0750u);
    EXPECT_EQ(testfiles::modeOf(second.path() + "/moved/closed"), 0755u);
}

} // namespace
