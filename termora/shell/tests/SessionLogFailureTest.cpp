// The session log (and the print file) as a user who is not root meets them, in the main frame
// with a session on a real connection: a log file that cannot be made or written is said once,
// with the file and the cause, on the message line at once and in a box once the host's data is
// handled; logging is off from then on and the session goes on. A file named as a pipe (a FIFO) is
// written on a thread of its own: the host's data and a print are handled at once whatever the
// pipe does; a pipe nobody reads, or whose reader leaves, is said once with the pipe and the
// cause; a reader that reads gets the whole log through one open, and its end when logging stops.
#include "FrameTestBed.h"

#include "common/printing/OutputTarget.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/engine/printscreen/ScreenPrinter.h"
#include "testsupport/FilledPipe.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/UnprivilegedRun.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPrinter>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using frametest::FrameBed;

namespace {

using testsupport::PlantedNames;

// Host lines "line <first>" to "line <last>", more than a screen holds: the first ones leave the
// screen and go to the log.
QByteArray Lines(int first, int last)
{
    QByteArray bytes;
    for (int number = first; number <= last; ++number)
        bytes += "line " + QByteArray::number(number) + "\r\n";
    return bytes;
}

bool Shows(CTermoraSession* session, const QString& text)
{
    for (int row = 0; row < session->Rows(); ++row)
        if (session->ScreenRowText(row).trimmed() == text)
            return true;
    return false;
}

TEST(SessionLogFailure, ALogThatCannotBeWrittenIsSaidOnceAndLoggingStops)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString closed = root.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
    const QString readOnly = root.filePath(QStringLiteral("read-only.log"));
    QFile made(readOnly);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner));

    const QString turnedOff = QStringLiteral(". Logging is turned off.");
    struct Case
    {
        const char* name;
        QString file;
        QString said;
    };
    const Case cases[] = {
        {"a file in a folder the user cannot write", closed + QStringLiteral("/session.log"),
         closed + QStringLiteral("/session.log file open failure: Permission denied") + turnedOff},
        {"a file the user cannot write", readOnly,
         readOnly + QStringLiteral(" file open failure: Permission denied") + turnedOff},
        {"a full disk", QStringLiteral("/dev/full"),
         QStringLiteral("/dev/full file write failure: No space left on device") + turnedOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameBed bed;
        auto& frame = bed.MakeFrame();
        CTermoraSession* session = frame.OpenSession(-1, bed.AddProfile(QStringLiteral("logged")));
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(bed.farEnd.accept());
        ASSERT_TRUE(bed.PumpUntil(
            [&] { return session->GetConnectionState() == ConnectionState::Connected; }));
        session->ScreenFiles().SetLogFile(c.file, false);
        session->ScreenFiles().StartLogging(false);

        ASSERT_TRUE(bed.farEnd.write(Lines(1, 60)));
        ASSERT_TRUE(bed.PumpUntil([&] { return Shows(session, QStringLiteral("line 60")); }));
        EXPECT_EQ(session->StatusMessage(), c.said);
        EXPECT_FALSE(session->ScreenFiles().LoggingEnabled());
        ASSERT_TRUE(bed.PumpUntil([&] { return !bed.boxes.requests().empty(); }));

        // More lines leave the screen: nothing more is tried, nothing more said.
        ASSERT_TRUE(bed.farEnd.write(Lines(61, 120)));
        ASSERT_TRUE(bed.PumpUntil([&] { return Shows(session, QStringLiteral("line 120")); }));
        // A second notice would have been posted with the lines: it would be due now.
        platform::pumpUntil([] { return false; }, 200);
        ASSERT_EQ(bed.boxes.requests().size(), 1u);
        EXPECT_EQ(bed.boxes.requests()[0].text, c.said);
        EXPECT_TRUE(frame.IsSessionOpen(session));
    }
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The host's data is handled within this, whatever a pipe does.
constexpr qint64 kAnswerMs = 1000;

QString MakePipe(const QTemporaryDir& root, const char* name)
{
    const QString path = root.filePath(QString::fromLatin1(name));
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

int OpenReader(const QString& pipe)
{
    return ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// What the reader has now (without waiting); `ended` tells whether the writers have all gone.
QByteArray ReadNow(int reader, bool& ended)
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    ended = got == 0;
    return bytes;
}

bool Readable(int reader)
{
    pollfd ready{reader, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1;
}

// A session connected to the far end, with its log into the file (logging on).
CTermoraSession* ConnectedSession(FrameBed& bed)
{
    auto& frame = bed.MakeFrame();
    CTermoraSession* session = frame.OpenSession(-1, bed.AddProfile(QStringLiteral("piped")));
    if (!session || !bed.farEnd.accept())
        return nullptr;
    return bed.PumpUntil([&] { return session->GetConnectionState() == ConnectionState::Connected; })
               ? session
               : nullptr;
}

// The host's lines, handled (the last one shown) within kAnswerMs.
void HostWrites(FrameBed& bed, CTermoraSession* session, int first, int last)
{
    QElapsedTimer handled;
    handled.start();
    ASSERT_TRUE(bed.farEnd.write(Lines(first, last)));
    ASSERT_TRUE(bed.PumpUntil([&] { return Shows(session, QStringLiteral("line %1").arg(last)); }));
    EXPECT_LT(handled.elapsed(), kAnswerMs);
}

TEST(SessionPipeOutput, ALogPipeThatTakesNothingIsSaidOnceAndTheSessionGoesOn)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString turnedOff = QStringLiteral(". Logging is turned off.");
    for (const bool readerLeaves : {false, true}) {
        SCOPED_TRACE(readerLeaves ? "a reader that leaves" : "no reader");
        const QString pipe = MakePipe(root, readerLeaves ? "leaving.log" : "unread.log");
        ASSERT_FALSE(pipe.isEmpty());
        FrameBed bed;
        CTermoraSession* session = ConnectedSession(bed);
        ASSERT_NE(session, nullptr);
        int reader = readerLeaves ? OpenReader(pipe) : -1;
        session->ScreenFiles().SetLogFile(pipe, false);
        session->ScreenFiles().StartLogging(false);

        ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, 1, 60));
        if (readerLeaves) {
            // It reads the first lines, then goes; the log's next lines find no reader.
            ASSERT_TRUE(bed.PumpUntil([&] { return Readable(reader); }));
            ::close(reader);
            ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, 61, 90));
        }
        const QString said = readerLeaves
                                 ? pipe + QStringLiteral(" file write failure: Broken pipe") + turnedOff
                                 : pipe + QStringLiteral(" file open failure: no program reads the pipe ")
                                       + pipe + turnedOff;
        ASSERT_TRUE(bed.PumpUntil([&] { return !bed.boxes.requests().empty(); }));
        EXPECT_EQ(bed.boxes.requests()[0].text, said);
        EXPECT_EQ(session->StatusMessage(), said);
        EXPECT_FALSE(session->ScreenFiles().LoggingEnabled());

        // More lines: nothing more is tried, nothing more said, the session goes on.
        ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, 91, 150));
        platform::pumpUntil([] { return false; }, OutputTarget::kReaderWaitMs + 300);
        EXPECT_EQ(bed.boxes.requests().size(), 1u);
        EXPECT_TRUE(bed.frame->IsSessionOpen(session));
    }
}

// The log's pipe stays open while logging is on: a reader gets the lines that leave the screen as
// they come, and the end of its input only when logging stops (the screen's rows last).
TEST(SessionPipeOutput, ALogPipesReaderGetsTheWholeLogThroughOneOpen)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString pipe = MakePipe(root, "read.log");
    ASSERT_FALSE(pipe.isEmpty());
    FrameBed bed;
    CTermoraSession* session = ConnectedSession(bed);
    ASSERT_NE(session, nullptr);
    const int reader = OpenReader(pipe);
    ASSERT_GE(reader, 0);
    session->ScreenFiles().SetLogFile(pipe, false);
    session->ScreenFiles().StartLogging(false);

    QByteArray got;
    bool ended = false;
    for (const auto& [first, last] : {std::pair{1, 40}, std::pair{41, 80}}) {
        ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, first, last));
        const QByteArray left = "line " + QByteArray::number(last - 24);
        // (Before the log's first line no writer has the pipe open: its reader reads an end.)
        ASSERT_TRUE(bed.PumpUntil([&] {
            got += ReadNow(reader, ended);
            return got.contains(left);
        }));
        got += ReadNow(reader, ended);
        EXPECT_FALSE(ended) << "the log's pipe was closed between its lines";
    }
    session->ScreenFiles().StopLogging();
    ASSERT_TRUE(bed.PumpUntil([&] {
        got += ReadNow(reader, ended);
        return ended;
    }));
    ::close(reader);
    EXPECT_TRUE(got.startsWith("line 1")) << got.left(40).toStdString();
    EXPECT_LT(got.indexOf("line 1"), got.indexOf("line 2"));
    EXPECT_TRUE(got.contains("line 80")) << got.right(80).toStdString();
    EXPECT_TRUE(bed.boxes.requests().empty());
}

// A print file that is a pipe: the print returns at once; nobody reading, or a reader that leaves
// while the screen is written, is said once with the pipe and the cause; a later print tries again.
TEST(SessionPipeOutput, APrintFilePipeThatTakesNothingIsSaid)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString pipe = MakePipe(root, "print");
    ASSERT_FALSE(pipe.isEmpty());
    FrameBed bed;
    CTermoraSession* session = ConnectedSession(bed);
    ASSERT_NE(session, nullptr);
    ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, 1, 10));
    session->ScreenFiles().SetPrintFile(pipe);
    const QString noReader =
        pipe + QStringLiteral(" file open failure: no program reads the pipe ") + pipe;
    const QString readerLeft = pipe + QStringLiteral(" file write failure: Broken pipe");

    const auto print = [&] {
        QElapsedTimer returned;
        returned.start();
        EXPECT_TRUE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::PrintScreenFile, false));
        EXPECT_LT(returned.elapsed(), kAnswerMs);
    };
    print();
    ASSERT_TRUE(bed.PumpUntil([&] { return bed.boxes.requests().size() == 1; }));
    EXPECT_EQ(bed.boxes.requests()[0].text, noReader);

    // The reader and a writer of the test's fill the pipe: the screen waits to be written, and the
    // reader leaves while it waits.
    FilledPipe filled(pipe);
    ASSERT_TRUE(filled.IsFilled());
    print();
    ASSERT_TRUE(bed.PumpUntil([&] { return filled.OpenHere() == 3; }));
    filled.Leave();
    ASSERT_TRUE(bed.PumpUntil([&] { return bed.boxes.requests().size() == 2; }));
    EXPECT_EQ(bed.boxes.requests()[1].text, readerLeft);
    EXPECT_TRUE(bed.frame->IsSessionOpen(session));
}

// As an ordinary user, a session whose log, print file, clipboard file or printed file ("print to
// file" of the print dialog) another user planted where others may write (a link at the name or at
// a folder of the path, a pipe, a file): nothing is written there or through it, the user's file
// keeps its bytes and nothing reaches the other user; each is said once, with the file and the
// refusal as the cause, and the session goes on. The user's own link takes the log, and the user's
// own pipe, while a reader reads it, the print file and the printed page.
TEST(SessionScreenFilesRule, AsAnOrdinaryUserAnotherUsersNamesGetNoScreenFile)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    FrameBed bed;
    CTermoraSession* session = ConnectedSession(bed);
    ASSERT_NE(session, nullptr);
    ScreenFileWriter& files = session->ScreenFiles();
    ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, 1, 10));
    std::size_t told = 0;
    // The next thing said, once.
    const auto said = [&]() -> QString {
        if (!bed.PumpUntil([&] { return bed.boxes.requests().size() > told; }))
            return QStringLiteral("(nothing said)");
        return bed.boxes.requests()[told++].text;
    };

    int line = 11;
    for (const auto& refused : PlantedNames::Refusals()) {
        SCOPED_TRACE(refused.what);
        const QString path = planted.Path(refused.path);
        const QString failure = path + QStringLiteral(" file open failure: ") + planted.RefusalText(refused);

        files.SetLogFile(path, false);
        files.StartLogging(false);
        ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, line, line + 39));
        line += 40;
        EXPECT_EQ(said(), failure + QStringLiteral(". Logging is turned off."));
        EXPECT_FALSE(files.LoggingEnabled());

        files.SetPrintFile(path);
        EXPECT_FALSE(files.SaveScreenToFile(ScreenFileWriter::PrintScreenFile, false));
        EXPECT_EQ(said(), failure);

        // Appended to, and with a character the file's encoding lacks: the file is not converted
        // either.
        files.SetClipboardFile(path, true);
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard \u20ac"));
        EXPECT_FALSE(files.SaveScreenToFile(ScreenFileWriter::ClipboardScreenFile, false));
        EXPECT_EQ(said(), failure);

        QPrinter printer(QPrinter::HighResolution);
        EXPECT_FALSE(session->PrintScreens().PrintScreenToFile(printer, path));
        EXPECT_EQ(said(), failure);
    }
    // More lines, and nothing more said.
    ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, line, line + 39));
    platform::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(bed.boxes.requests().size(), told);
    planted.ExpectUntouched();
    EXPECT_TRUE(bed.frame->IsSessionOpen(session));

    // The user's own link takes the log.
    files.SetLogFile(planted.Path("shared/mine-link"), false);
    files.StartLogging(false);
    ASSERT_NO_FATAL_FAILURE(HostWrites(bed, session, 1001, 1040));
    files.StopLogging();
    EXPECT_TRUE(planted.Read("private/mine").contains("line 1001"));
    // The user's own pipe, with its reader, takes the print file and the printed page.
    const QString pipe = planted.Path("shared/mine-fifo");
    const int reader = OpenReader(pipe);
    ASSERT_GE(reader, 0);
    files.SetPrintFile(pipe);
    EXPECT_TRUE(files.SaveScreenToFile(ScreenFileWriter::PrintScreenFile, false));
    QByteArray got;
    bool ended = false;
    EXPECT_TRUE(bed.PumpUntil([&] {
        got += ReadNow(reader, ended);
        return got.contains("line 1040");
    }));
    QPrinter printer(QPrinter::HighResolution);
    EXPECT_TRUE(session->PrintScreens().PrintScreenToFile(printer, pipe));
    EXPECT_TRUE(bed.PumpUntil([&] {
        got += ReadNow(reader, ended);
        return got.contains("%PDF-") && got.contains("%%EOF");
    }));
    ::close(reader);
    EXPECT_EQ(bed.boxes.requests().size(), told);
}

} // namespace
