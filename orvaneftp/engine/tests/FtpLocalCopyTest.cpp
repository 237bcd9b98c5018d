// The local list's copy and move of local files (CFtpDoc::CopyLocalFiles), as the paste runs it:
// what is copied is read as an upload reads it, so another user's link where other users may write
// (testsupport::PlantedNames, met as an ordinary user) is not followed and is named once, a pipe is
// never opened, and the user's own link is followed as before; each folder made takes its source
// folder's mode less the umask, as cp -r makes it; a link back to a folder being copied is not
// followed again; a move to another file system copies and then removes what went whole, also
// when the user cancels it half way, and of what the user's own links lead to only the links.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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

// Laid out in `root`: away/ (folder/ with a.txt and deep/b.txt, and file.txt), what the user's
// own links lead to; moved/ (plain.txt, sub/c.txt, dir-link to away/folder, file-link to
// away/file.txt), and the links dir-alone and file-alone beside it, leading there too.
void LayOutLinks(const QString& root)
{
    ASSERT_NO_FATAL_FAILURE(MakeFolder(root + "/away/folder/deep", 0755));
    ASSERT_NO_FATAL_FAILURE(WriteFile(root + "/away/folder/a.txt", "a"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(root + "/away/folder/deep/b.txt", "b"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(root + "/away/file.txt", "file"));
    ASSERT_NO_FATAL_FAILURE(MakeFolder(root + "/moved/sub", 0755));
    ASSERT_NO_FATAL_FAILURE(WriteFile(root + "/moved/plain.txt", "plain"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(root + "/moved/sub/c.txt", "c"));
    for (const auto& [link, to] : {std::pair{"moved/dir-link", "away/folder"}, std::pair{"moved/file-link", "away/file.txt"},
                                   std::pair{"dir-alone", "away/folder"}, std::pair{"file-alone", "away/file.txt"}})
        ASSERT_TRUE(QFile::link(root + "/" + to, root + "/" + link)) << link;
}

// What the links lead to, every byte as it was laid out.
void ExpectAwayWhole(const QString& root)
{
    EXPECT_EQ(NamesBelow(root + "/away"), Lines({"file.txt", "folder/", "folder/a.txt", "folder/deep/", "folder/deep/b.txt"}));
    EXPECT_EQ(testfiles::readBytes(root + "/away/folder/a.txt"), "a");
    EXPECT_EQ(testfiles::readBytes(root + "/away/folder/deep/b.txt"), "b");
    EXPECT_EQ(testfiles::readBytes(root + "/away/file.txt"), "file");
}

// Where a link is now (empty for none).
QString LinkTarget(const QString& path)
{
    return QFileInfo(path).isSymLink() ? QFileInfo(path).symLinkTarget() : QString();
}

// The target holds moved/dir-link/a.txt already.
void ThereBefore(const QString& target)
{
    ASSERT_NO_FATAL_FAILURE(MakeFolder(target + "/moved/dir-link", 0755));
    ASSERT_NO_FATAL_FAILURE(WriteFile(target + "/moved/dir-link/a.txt", "there before"));
}

// A move removes only the names of the tree moved. Onto another file system it copies through the
// user's own links, as a copy does, and then removes each link as a link, never what it leads to:
// a link in the folder moved and a link named alone, to a folder and to a file. A link whose
// folder was not copied whole (Cancel or No at a file it leads to) stays, and the message says so;
// pasted again, it goes. On one file system the names are renamed, a link as a link; into a
// folder that holds the link's name as a folder, the link's folder is copied there and the link
// goes.
TEST(FtpLocalCopyTest, AMoveNeverRemovesWhatALinkLeadsTo)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    QTemporaryDir source(QDir::tempPath() + "/orvaneftp-move-XXXXXX");
    ASSERT_TRUE(source.isValid());
    const QString root = source.path();
    const QStringList pasted = {root + "/moved", root + "/dir-alone", root + "/file-alone"};
    const QString linkKept = "The source " + root + "/moved/dir-link is kept: it is a link, and not all it leads to was copied";
    const std::string copied = Lines({"dir-alone/", "dir-alone/a.txt", "dir-alone/deep/", "dir-alone/deep/b.txt", "file-alone",
                                      "moved/", "moved/dir-link/", "moved/dir-link/a.txt", "moved/dir-link/deep/",
                                      "moved/dir-link/deep/b.txt", "moved/file-link", "moved/plain.txt", "moved/sub/",
                                      "moved/sub/c.txt"});
    const struct
    {
        const char* road;
        QString within; // where the target folder is made
        std::function<void(const QString& target)> before;
        QList<int> answers;
        std::string said;
        std::string arrived;
        std::string left; // in the source folder, but away/
    } roads[] = {
        {"another file system", "/dev/shm", {}, {}, "", copied, ""},
        {"one file system", QDir::tempPath(), {}, {}, "",
         Lines({"dir-alone", "file-alone", "moved/", "moved/dir-link", "moved/file-link", "moved/plain.txt", "moved/sub/",
                "moved/sub/c.txt"}),
         ""},
        {"one file system, into a folder holding the link's name", QDir::tempPath(),
         [](const QString& target) { MakeFolder(target + "/moved/dir-link", 0755); }, {}, "",
         Lines({"moved/", "moved/dir-link/", "moved/dir-link/a.txt", "moved/dir-link/deep/", "moved/dir-link/deep/b.txt",
                "moved/file-link", "moved/plain.txt", "moved/sub/", "moved/sub/c.txt", "dir-alone", "file-alone"}),
         ""},
        {"another file system, Cancel at a file the link leads to", "/dev/shm", ThereBefore,
         {FtpUserInterface::kReplaceCancel}, Lines({linkKept}),
         Lines({"moved/", "moved/dir-link/", "moved/dir-link/a.txt", "moved/dir-link/deep/", "moved/dir-link/deep/b.txt"}),
         Lines({"dir-alone", "file-alone", "moved/", "moved/dir-link", "moved/file-link", "moved/plain.txt", "moved/sub/",
                "moved/sub/c.txt"})},
        {"another file system, No at a file the link leads to", "/dev/shm", ThereBefore,
         {FtpUserInterface::kReplaceNo}, Lines({linkKept}), copied, Lines({"moved/", "moved/dir-link"})},
    };
    struct stat disk{};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &disk), 0);
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_NO_FATAL_FAILURE(LayOutLinks(root));
        QTemporaryDir target(road.within + "/orvaneftp-move-XXXXXX");
        ASSERT_TRUE(target.isValid()) << road.within.toStdString();
        struct stat there{};
        ASSERT_EQ(::stat(QFile::encodeName(target.path()).constData(), &there), 0);
        ASSERT_EQ(there.st_dev != disk.st_dev, road.within == "/dev/shm") << "/dev/shm is a tmpfs, the temporary folder is not";
        if (road.before) {
            ASSERT_NO_FATAL_FAILURE(road.before(target.path()));
        }
        CopyBed bed;
        bed.windows.replaceAnswers = road.answers;
        bed.doc->CopyLocalFiles(pasted, target.path(), true);
        EXPECT_EQ(bed.Said(), road.said);
        EXPECT_EQ(NamesBelow(target.path()), road.arrived);
        ExpectAwayWhole(root);
        QStringList left = QString::fromStdString(NamesBelow(root)).split(u'\n', Qt::SkipEmptyParts);
        left.removeIf([](const QString& name) { return name.startsWith("away/"); });
        EXPECT_EQ(Lines(left), road.left);
        // A link moved as a link still leads where it led; a copy has the bytes.
        for (const QString name : {"moved/dir-link", "moved/file-link", "dir-alone", "file-alone"}) {
            const QString kept = LinkTarget(target.path() + "/" + name);
            EXPECT_TRUE(kept.isEmpty() || kept == root + (name.contains("dir") ? "/away/folder" : "/away/file.txt"))
                << name.toStdString() << " leads to " << kept.toStdString();
        }
        if (QFileInfo(target.path() + "/moved/file-link").isFile()) {
            EXPECT_EQ(testfiles::readBytes(target.path() + "/moved/file-link"), "file");
        }
        EXPECT_EQ(testfiles::readBytes(target.path() + "/moved/dir-link/deep/b.txt"), "b");
        EXPECT_EQ(testfiles::readBytes(target.path() + "/moved/dir-link/a.txt"), road.answers.isEmpty() ? "a" : "there before");

        // What stayed, pasted again with Yes to All, goes.
        if (!road.answers.isEmpty()) {
            QStringList stayed = pasted;
            stayed.removeIf([](const QString& path) { return !QFileInfo(path).isSymLink() && !QFileInfo::exists(path); });
            CopyBed again;
            again.windows.replaceAnswers = {FtpUserInterface::kReplaceYesToAll};
            EXPECT_EQ(again.doc->CopyLocalFiles(stayed, target.path(), true), 0);
            EXPECT_EQ(again.Said(), "");
            EXPECT_EQ(NamesBelow(target.path()), copied);
            EXPECT_EQ(testfiles::readBytes(target.path() + "/moved/dir-link/a.txt"), "a");
            ExpectAwayWhole(root);
            EXPECT_EQ(NamesBelow(root), Lines({"away/", "away/file.txt", "away/folder/", "away/folder/a.txt",
                                               "away/folder/deep/", "away/folder/deep/b.txt"}));
        }
        ASSERT_TRUE(QDir(root).removeRecursively() && QDir().mkpath(root));
    }
}

} // namespace
