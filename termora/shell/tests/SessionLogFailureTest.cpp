// The session log as a user who is not root meets it, in the main frame with a session on a real
// connection: a log file that cannot be made or written is said once, with the file and the
// cause, on the message line at once and in a box once the host's data is handled; logging is off
// from then on and the session goes on.
#include "FrameTestBed.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using frametest::FrameBed;

namespace {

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

} // namespace
