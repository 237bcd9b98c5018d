// The rule for every output (OutputTarget, platform::WritePlace): in a folder other users may write, another user's link is not followed and another user's pipe not
// written into, whatever the job's open mode; the user's own are; where only the user writes, any
// link is followed. The jobs print as Spoolex's disk-file queues do (whole output).
#include "common/printing/CPrinterThread.h"

#include "common/CommonStrings.h"
#include "common/WriteFailureText.h"
#include "common/printing/OutputTarget.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "platform/StringTable.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <pwd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class OwnTargetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        ASSERT_TRUE(m_root.isValid());
        // Another user's links and pipes can only be made by root: the program's user is root
        // here, and the other user nobody (as an ordinary user Spoolex's program test shows the
        // same).
        if (::geteuid() != 0)
            GTEST_SKIP() << "another user's files can be made only by root";
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        m_other = nobody->pw_uid;
        m_otherGroup = nobody->pw_gid;
        // The group's folder, and the user's own.
        m_group = m_root.filePath(u"group"_s);
        m_own = m_root.filePath(u"own"_s);
        ASSERT_TRUE(QDir().mkpath(m_group));
        ASSERT_TRUE(QDir().mkpath(m_own));
        // A group with members besides the folder's owner (nobody's, which other users share).
        ASSERT_EQ(::chown(name(m_group), 0, m_otherGroup), 0);
        ASSERT_EQ(::chmod(name(m_group), 02775), 0);
        ASSERT_EQ(::chmod(name(m_own), 0755), 0);
        m_victim = m_root.filePath(u"victim.txt"_s);
        ASSERT_TRUE(testfiles::writeBytes(m_victim, "precious\n"));
    }

    static QByteArray name(const QString& path) { return QFile::encodeName(path); }

    // A link at `path` to `target`, of the other user or the program's.
    void link(const QString& path, const QString& target, bool other)
    {
        ASSERT_EQ(::symlink(name(target).constData(), name(path).constData()), 0);
        if (other) {
            ASSERT_EQ(::lchown(name(path).constData(), m_other, m_otherGroup), 0);
        }
    }

    void pipe(const QString& path, bool other)
    {
        ASSERT_EQ(::mkfifo(name(path).constData(), 0666), 0);
        if (other) {
            ASSERT_EQ(::chown(name(path).constData(), m_other, m_otherGroup), 0);
        }
    }

    // A job of the data into the name, as a disk-file queue prints it, by the open mode.
    int print(const QString& output, std::uint32_t mode, int& error)
    {
        const QString input = m_root.filePath(u"in.txt"_s);
        EXPECT_TRUE(testfiles::writeBytes(input, "job\n"));
        PrinterThreadJob job;
        job.inputFiles = {input};
        job.outputFile = output;
        job.flags = PrinterJobFlags::PrintToFile | PrinterJobFlags::Raw;
        job.fileOpenMode = PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenWhole | mode;
        const int status = m_printer.ProcessJob(job);
        error = job.error;
        return status;
    }

    QTemporaryDir m_root;
    QString m_group;
    QString m_own;
    QString m_victim;
    uid_t m_other = 0;
    gid_t m_otherGroup = 0;
    CPrinterThread m_printer;
};

constexpr std::uint32_t kReplace = PrinterThreadJob::FileOpenCreate;
constexpr std::uint32_t kNew = PrinterThreadJob::FileOpenCreate | PrinterThreadJob::FileOpenExclusive;
constexpr std::uint32_t kAppendOrNew = PrinterThreadJob::FileOpenCreateMissing;

TEST_F(OwnTargetsTest, AnotherUsersLinkOrPipeInAGroupFolderIsNotUsed)
{
    enum class Planted { OtherLink, OwnLink, OtherPipe, OwnPipe, OtherLinkInOwnFolder };
    const struct
    {
        const char* name;
        Planted planted;
        std::uint32_t mode;
        bool printed;
    } cases[] = {
        {"another user's link, replaced", Planted::OtherLink, kReplace, false},
        {"another user's link, appended", Planted::OtherLink, kAppendOrNew, false},
        {"another user's link, strictly appended", Planted::OtherLink, 0, false},
        {"another user's pipe, new file", Planted::OtherPipe, kNew, false},
        {"another user's pipe, replaced", Planted::OtherPipe, kReplace, false},
        {"another user's pipe, appended", Planted::OtherPipe, kAppendOrNew, false},
        {"the user's own link, replaced", Planted::OwnLink, kReplace, true},
        {"the user's own link, appended", Planted::OwnLink, kAppendOrNew, true},
        {"the user's own pipe, new file", Planted::OwnPipe, kNew, true},
        {"another user's link where only the user writes", Planted::OtherLinkInOwnFolder,
         kReplace, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testfiles::writeBytes(m_victim, "precious\n"));
        const bool ownFolder = c.planted == Planted::OtherLinkInOwnFolder;
        const QString output = (ownFolder ? m_own : m_group) + u"/out.txt"_s;
        QFile::remove(output);
        const bool isPipe = c.planted == Planted::OtherPipe || c.planted == Planted::OwnPipe;
        const bool other = c.planted != Planted::OwnLink && c.planted != Planted::OwnPipe;
        if (isPipe) {
            ASSERT_NO_FATAL_FAILURE(pipe(output, other));
        } else {
            ASSERT_NO_FATAL_FAILURE(link(output, m_victim, other));
        }
        // A reader is there: only the rule keeps the job out of the pipe.
        const int reader =
            isPipe ? ::open(name(output).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;

        int error = 0;
        const int status = print(output, c.mode, error);
        if (c.printed) {
            EXPECT_EQ(status, PrinterJobStatus::Printed) << error;
        } else {
            EXPECT_EQ(status, PrinterJobStatus::OutputOpenFailed);
            EXPECT_EQ(error, EACCES);
        }
        QByteArray piped;
        if (reader >= 0) {
            char buffer[64];
            ssize_t got = 0;
            while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
                piped.append(buffer, got);
            ::close(reader);
        }
        const QByteArray expected = c.printed ? QByteArray("job\n") : QByteArray();
        if (isPipe) {
            EXPECT_EQ(piped, expected);
        } else if (!c.printed) {
            EXPECT_EQ(testfiles::readBytes(m_victim), QByteArray("precious\n"));
        } else {
            // Through the link: the file it leads to takes the output, the link stays.
            const QByteArray before = c.mode == kReplace ? QByteArray() : QByteArray("precious\n");
            EXPECT_EQ(testfiles::readBytes(m_victim), before + expected);
            EXPECT_TRUE(QFileInfo(output).isSymLink());
        }
        // Nothing of a refused job is left beside the name.
        EXPECT_EQ(QDir(QFileInfo(output).path())
                      .entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                 | QDir::NoDotAndDotDot),
                  QStringList{u"out.txt"_s});
        QFile::remove(output);
    }
}

// The check alone names the refusal the same way, so a program can say why its job failed.
TEST_F(OwnTargetsTest, TheCheckFollowsOnlyLinksItMay)
{
    const QString mine = m_group + u"/mine"_s;
    const QString theirs = m_group + u"/theirs"_s;
    const QString chain = m_group + u"/chain"_s;
    ASSERT_NO_FATAL_FAILURE(link(mine, m_victim, false));
    ASSERT_NO_FATAL_FAILURE(link(theirs, m_victim, true));
    // The user's link to another user's link.
    ASSERT_NO_FATAL_FAILURE(link(chain, u"theirs"_s, false));
    platform::WritePlace place;
    EXPECT_EQ(OutputTarget::Check(mine, place), 0);
    EXPECT_EQ(QString::fromStdString(place.Path()), m_victim);
    EXPECT_EQ(OutputTarget::Check(theirs, place), EACCES);
    EXPECT_EQ(WriteFailureText(theirs, EACCES),
              theirs + u" is another user's link in a folder other users may write: it is not followed"_s);
    EXPECT_EQ(OutputTarget::Check(chain, place), EACCES);
    EXPECT_EQ(QString::fromStdString(place.RefusedName()), theirs);
    EXPECT_EQ(OutputTarget::Check(m_group + u"/nothing-yet"_s, place), 0);
}

} // namespace
