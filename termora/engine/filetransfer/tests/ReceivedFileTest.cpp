// The file a download writes: what the PC file holds after a commit, a discard and a file that
// does not take the bytes (Replace and Append), the permissions a replaced and a new file get, a
// symbolic link replaced where it points, and bytes gathered across the buffer's bounds.
#include "termora/engine/filetransfer/ReceivedFile.h"

#include "common/CommonStrings.h"
#include "platform/StringTable.h"
#include "termora/engine/SessionStrings.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScopedClosedFolder.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::PlantedNames;

QByteArray ReceivedBytes(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed + i / 253) & 0xFF);
    return bytes;
}

// Writes the bytes in pieces of the given size.
bool WriteReceivedInPieces(ReceivedFile& file, const QByteArray& bytes, qsizetype piece)
{
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        if (!file.Write(bytes.constData() + at, std::min(piece, bytes.size() - at)))
            return false;
    return true;
}

class ReceivedFileTest : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    // The folder's file names: a temporary file left behind shows here.
    QStringList Names() const { return QDir(folder.path()).entryList(QDir::Files | QDir::System); }

    QTemporaryDir folder;
};

TEST_F(ReceivedFileTest, ThePcFileChangesOnlyWithACommit)
{
    struct Case
    {
        const char* name;
        ReceivedFile::Mode mode;
        bool commit;
        const char* expected; // "old", "new" or "old+new"
    };
    const Case cases[] = {
        {"replace, committed", ReceivedFile::Mode::Replace, true, "new"},
        {"replace, discarded", ReceivedFile::Mode::Replace, false, "old"},
        {"append, committed", ReceivedFile::Mode::Append, true, "old+new"},
        {"append, discarded", ReceivedFile::Mode::Append, false, "old"},
    };
    const QByteArray old = ReceivedBytes(5000, 1);
    // More than the buffer holds, in blocks that do not divide it.
    const QByteArray received = ReceivedBytes(3 * ReceivedFile::kBufferBytes + 1234, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pcFile = Path("data.bin");
        ASSERT_TRUE(testfiles::writeBytes(pcFile, old));
        {
            ReceivedFile file;
            ASSERT_TRUE(file.Open(pcFile, c.mode)) << file.ErrorString().toStdString();
            ASSERT_TRUE(WriteReceivedInPieces(file, received, 8000));
            if (c.commit) {
                ASSERT_TRUE(file.Commit()) << file.ErrorString().toStdString();
            }
        }
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(testfiles::readBytes(pcFile),
                  expected == u"new" ? received : expected == u"old" ? old : old + received);
        EXPECT_EQ(Names(), QStringList {QStringLiteral("data.bin")});
    }
}

TEST_F(ReceivedFileTest, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask)
{
    const mode_t savedMask = ::umask(027);
    const QString existing = Path("existing.txt");
    ASSERT_TRUE(testfiles::writeBytes(existing, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0604), 0);
    const QString fresh = Path("fresh.txt");
    for (const QString& pcFile : {existing, fresh}) {
        ReceivedFile file;
        ASSERT_TRUE(file.Open(pcFile, ReceivedFile::Mode::Replace));
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Commit()) << file.ErrorString().toStdString();
        EXPECT_EQ(testfiles::readBytes(pcFile), "new");
    }
    ::umask(savedMask);
    EXPECT_EQ(testfiles::modeOf(existing), mode_t(0604));
    EXPECT_EQ(testfiles::modeOf(fresh), mode_t(0640));
}

TEST_F(ReceivedFileTest, ALinkIsReplacedWhereItPoints)
{
    const QString target = Path("target.bin");
    const QString link = Path("link.bin");
    ASSERT_TRUE(testfiles::writeBytes(target, "old"));
    ASSERT_TRUE(QFile::link(target, link));
    ReceivedFile file;
    ASSERT_TRUE(file.Open(link, ReceivedFile::Mode::Replace));
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testfiles::readBytes(target), "new");
}

TEST_F(ReceivedFileTest, BytesTheFileDoesNotTakeFailAtTheFlushAndLeaveThePcFile)
{
    for (const ReceivedFile::Mode mode : {ReceivedFile::Mode::Replace, ReceivedFile::Mode::Append}) {
        SCOPED_TRACE(mode == ReceivedFile::Mode::Replace ? "replace" : "append");
        const QString pcFile = Path("full.bin");
        ASSERT_TRUE(testfiles::writeBytes(pcFile, "old"));
        ReceivedFile file;
        ASSERT_TRUE(file.Open(pcFile, mode));
        {
            const testsupport::ScopedFileSizeLimit noRoom(100);
            // Less than the buffer holds is gathered; the flush finds that the file refuses it.
            EXPECT_TRUE(file.Write(ReceivedBytes(4000, 3).constData(), 4000));
            EXPECT_FALSE(file.Flush());
            EXPECT_TRUE(file.Failed());
            EXPECT_FALSE(file.ErrorString().isEmpty());
            // Nothing more is taken, and the commit fails.
            EXPECT_FALSE(file.Write("x", 1));
            EXPECT_FALSE(file.Commit());
        }
        EXPECT_EQ(testfiles::readBytes(pcFile), "old");
        EXPECT_EQ(Names(), QStringList {QStringLiteral("full.bin")});
    }
}

// A PC file whose name leaves no room for the temporary file's added letters: the temporary name
// is cut to what the file system takes, and the download works as for any other name.
TEST_F(ReceivedFileTest, ALongPcFileNameGetsATemporaryNameTheFileSystemTakes)
{
    for (const int length : {249, 252, 255}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, u'n') + QStringLiteral(".bin");
        const QString pcFile = folder.filePath(name);
        ASSERT_TRUE(testfiles::writeBytes(pcFile, "old"));
        ReceivedFile file;
        ASSERT_TRUE(file.Open(pcFile, ReceivedFile::Mode::Replace)) << file.ErrorString().toStdString();
        EXPECT_TRUE(file.Write("new", 3));
        EXPECT_TRUE(file.Commit());
        EXPECT_EQ(testfiles::readBytes(pcFile), "new");
        EXPECT_EQ(Names(), QStringList {name});
        QFile::remove(pcFile);
    }
}

// A writable PC file in a folder that takes no new file. With a temporary folder that takes one,
// the download waits there and the PC file changes only with a commit (one the disk cannot take
// leaves it as it was). Without one, Open fails and offers the PC file itself: written in place,
// a replaced file stays as it was until bytes arrive and then holds only those, which
// ChangedInPlace tells; an append not committed is taken back. Run in a child process that may
// not make files in the folder (as root: as nobody).
TEST_F(ReceivedFileTest, InAFolderThatTakesNoNewFileThePcFileChangesOnlyWithACommit)
{
    enum Ending { Commit, Discard, CommitWithoutRoom };
    struct Case
    {
        const char* name;
        bool temporaryFolder;
        ReceivedFile::Mode mode;
        const char* received; // nullptr: nothing arrives
        Ending ending;
        const char* expected;
        bool changedInPlace;
    };
    using M = ReceivedFile::Mode;
    const Case cases[] = {
        {"elsewhere, replace, committed", true, M::Replace, "new", Commit, "new", false},
        {"elsewhere, replace, discarded", true, M::Replace, "new", Discard, "old", false},
        {"elsewhere, replace, empty download", true, M::Replace, nullptr, Commit, "", false},
        {"elsewhere, replace, no room", true, M::Replace, "new and longer", CommitWithoutRoom, "old",
         false},
        {"elsewhere, append, committed", true, M::Append, "new", Commit, "oldnew", false},
        {"elsewhere, append, discarded", true, M::Append, "new", Discard, "old", false},
        {"in place, replace, committed", false, M::Replace, "new", Commit, "new", false},
        {"in place, replace, nothing arrived", false, M::Replace, nullptr, Discard, "old", false},
        {"in place, replace, ended short", false, M::Replace, "new", Discard, "new", true},
        {"in place, append, discarded", false, M::Append, "new", Discard, "old", false},
    };
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString locked = Path("locked");
    const QString temporary = Path("temporary");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QDir().mkpath(temporary));
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 0777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pcFile = locked + QStringLiteral("/data.bin");
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        ASSERT_TRUE(testfiles::writeBytes(pcFile, "old"));
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(pcFile).constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            // The temporary folders: one that takes files, or only the locked one.
            const QByteArray folderName = QFile::encodeName(c.temporaryFolder ? temporary : locked);
            ::setenv("TMPDIR", folderName.constData(), 1);
            ::setenv("XDG_CACHE_HOME", folderName.constData(), 1);
            ReceivedFile file;
            bool ok = file.Open(pcFile, c.mode);
            if (!ok && !c.temporaryFolder && file.CanWriteInPlace())
                ok = file.OpenInPlace();
            if (ok && c.received)
                ok = file.Write(c.received, qsizetype(std::strlen(c.received))) && file.Flush();
            if (ok && c.ending == Commit) {
                ok = file.Commit();
            } else if (ok && c.ending == CommitWithoutRoom) {
                const testsupport::ScopedFileSizeLimit noRoom(4);
                ok = !file.Commit() && file.Failed();
            } else {
                if (file.ChangedInPlace() != c.changedInPlace)
                    ::_exit(3);
                file.Discard();
            }
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(testfiles::readBytes(pcFile), c.expected);
        EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::System),
                  QStringList {QStringLiteral("data.bin")});
        EXPECT_EQ(QDir(temporary).entryList(QDir::Files | QDir::System), QStringList());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
}

TEST_F(ReceivedFileTest, OpenFailsWithoutAFolderOrWithoutTheFileToAppendTo)
{
    struct Case
    {
        const char* name;
        const char* pcFile;
        ReceivedFile::Mode mode;
    };
    const Case cases[] = {
        {"no such folder", "missing/data.bin", ReceivedFile::Mode::Replace},
        {"append to a file that is not there", "absent.bin", ReceivedFile::Mode::Append},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceivedFile file;
        EXPECT_FALSE(file.Open(Path(c.pcFile), c.mode));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.ErrorString().isEmpty());
        EXPECT_TRUE(Names().isEmpty());
    }
}

// Written in place, a PC file that then refuses bytes has lost its old content: the error says
// so, in the program's language.
TEST_F(ReceivedFileTest, APcFileWrittenInPlaceThatRefusesBytesSaysSoInTheProgramsLanguage)
{
    const QString language = Path("language.txt");
    ASSERT_TRUE(testfiles::writeBytes(language, "20575= (le fichier du PC a \u00e9t\u00e9 \u00e9crit sur place)\n"));
    ASSERT_TRUE(platform::StringTable::loadLanguageFile(language));
    const QString locked = Path("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString pcFile = locked + QStringLiteral("/data.bin");
    ASSERT_TRUE(testfiles::writeBytes(pcFile, "old"));
    // No file of its own anywhere: the temporary folders are the closed one too.
    const EnvironmentGuard tmp("TMPDIR", locked);
    const EnvironmentGuard cache("XDG_CACHE_HOME", locked);
    {
        const testsupport::ScopedClosedFolder closed(locked);
        ASSERT_TRUE(closed.Closed());
        ReceivedFile file;
        ASSERT_FALSE(file.Open(pcFile, ReceivedFile::Mode::Replace));
        ASSERT_TRUE(file.CanWriteInPlace());
        ASSERT_TRUE(file.OpenInPlace()) << file.ErrorString().toStdString();
        const testsupport::ScopedFileSizeLimit noRoom(100);
        EXPECT_TRUE(file.Write(ReceivedBytes(4000, 5).constData(), 4000));
        EXPECT_FALSE(file.Flush());
        EXPECT_TRUE(file.ErrorString().endsWith(
            QString::fromUtf8(" (le fichier du PC a \u00e9t\u00e9 \u00e9crit sur place)")))
            << file.ErrorString().toStdString();
        EXPECT_TRUE(file.ChangedInPlace());
    }
    platform::StringTable::clearLanguage();
}

// As an ordinary user, where another user planted a link (at the PC file's name or at a folder
// of its path), a pipe or a file: a download neither replaces nor appends to it, nothing is made
// there or in the folder a link leads to, nothing reaches the other user, and the refusal is the
// error. The user's own link is replaced where it points; the user's own pipe, with a reader,
// takes the download as it arrives, and without one fails at once.
TEST(ReceivedFileRule, AsAnOrdinaryUserAnotherUsersNamesAreRefusedAndTheUsersOwnWork)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    platform::StringTable::install(kSessionStrings, kSessionStringCount);
    const QStringList shared = planted.Names("shared");
    const QStringList own = planted.Names("private");

    for (const auto& refused : PlantedNames::Refusals()) {
        for (const ReceivedFile::Mode mode : {ReceivedFile::Mode::Replace, ReceivedFile::Mode::Append}) {
            SCOPED_TRACE(std::string(refused.what)
                         + (mode == ReceivedFile::Mode::Replace ? ", replaced" : ", appended"));
            ReceivedFile file;
            EXPECT_FALSE(file.Open(planted.Path(refused.path), mode));
            EXPECT_EQ(file.ErrorString(), planted.RefusalText(refused));
            EXPECT_FALSE(file.CanWriteInPlace());
            EXPECT_FALSE(file.IsOpen());
        }
    }
    planted.ExpectUntouched();
    EXPECT_EQ(planted.Names("shared"), shared);
    EXPECT_EQ(planted.Names("private"), own);

    // The user's own link: replaced where it points, and appended to there.
    for (const auto& [mode, expected] : {std::pair{ReceivedFile::Mode::Replace, "new"},
                                         std::pair{ReceivedFile::Mode::Append, "newmore"}}) {
        ReceivedFile file;
        ASSERT_TRUE(file.Open(planted.Path("shared/mine-link"), mode)) << file.ErrorString().toStdString();
        const QByteArray bytes = mode == ReceivedFile::Mode::Replace ? "new" : "more";
        EXPECT_TRUE(file.Write(bytes.constData(), bytes.size()));
        EXPECT_TRUE(file.Commit()) << file.ErrorString().toStdString();
        EXPECT_EQ(planted.Read("private/mine"), expected);
    }
    EXPECT_TRUE(QFileInfo(planted.Path("shared/mine-link")).isSymLink());
    EXPECT_EQ(planted.Names("shared"), shared);
    EXPECT_EQ(planted.Names("private"), (QStringList{QStringLiteral("mine"), QStringLiteral("secret")}));

    // The user's own pipe: a reader takes the download, which leaves the pipe a pipe.
    const QString pipe = planted.Path("shared/mine-fifo");
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const ReceivedFile::Mode mode : {ReceivedFile::Mode::Replace, ReceivedFile::Mode::Append}) {
        ReceivedFile file;
        ASSERT_TRUE(file.Open(pipe, mode)) << file.ErrorString().toStdString();
        EXPECT_TRUE(file.Write("piped", 5));
        EXPECT_TRUE(file.Commit()) << file.ErrorString().toStdString();
    }
    QByteArray read(64, '\0');
    const ssize_t got = ::read(reader, read.data(), std::size_t(read.size()));
    ::close(reader);
    read.truncate(std::max<ssize_t>(got, 0));
    EXPECT_EQ(read, "pipedpiped");
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // Nobody reads it now: the open fails at once and says so.
    ReceivedFile unread;
    EXPECT_FALSE(unread.Open(pipe, ReceivedFile::Mode::Append));
    EXPECT_EQ(unread.ErrorString(), QStringLiteral("no program reads the pipe ") + pipe);
}

} // namespace
