// Trace records of a session, read back from the text trace file, and the response-time
// statistics.
#include "testsupport/SessionTestSupport.h"

#include "platform/MessagePump.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

// Lets the tests set the session state that tracing and logging depend on, without a host
// connection.
class TraceSession : public TestSession
{
public:
    using TestSession::TestSession;

    // The session is in a record family (the host agreed BINARY): an EBCDIC data stream.
    void MakeEbcdic() { m_currentFamily = kFamily3278; }
    // Sets only the flag; no log file is opened by it.
    void StartLogging() { m_files.loggingEnabled = true; }
    bool LoggingEnabled() const { return m_files.loggingEnabled; }
    // The personality calls its routine with a plain session reference. The cast back holds
    // because the routine is installed only in a TraceSession's own personality. CountFlush takes
    // no parameters, so the forwarded pack has to be empty.
    void SetFlushLog()
    {
        m_personality.FlushLog = [](CTermoraSession& session, auto... arguments) {
            return static_cast<TraceSession&>(session).CountFlush(arguments...);
        };
    }
    void ClearFlushLog() { m_personality.FlushLog = nullptr; }

    int flushes = 0;

private:
    int CountFlush()
    {
        ++flushes;
        return 1;
    }
};

// Each test drives the session's trace calls and then reads the file the frame's trace has
// written, so the checks cover the text as it ends up on disk.
class SessionTrace : public ::testing::Test
{
protected:
    // If the trace cannot be opened, the assertion fails here and the test body does not run.
    void SetUp() override
    {
        session = bed.MakeSession<TraceSession>();
        traceFile = bed.sandbox.root() + QStringLiteral("/trace.txt");
        ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
    }

    // The lines written so far: the text after the time stamp of each record and the dump lines
    // as they are, without the trace's state lines.
    QStringList Records()
    {
        // Opened anew and read from the start on each call, so the result holds all records so far
        // and not just those since the last call.
        QFile file(traceFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"));
        QStringList records;
        for (const QByteArray& line : file.readAll().split('\n')) {
            QString text = QString::fromLatin1(line);
            if (text.endsWith(u'\r'))
                text.chop(1);
            // Also drops the empty piece that split leaves after the last line end.
            if (text.isEmpty())
                continue;
            // The colons inside the time stamp have no space after them, so the first ": " is the
            // one that ends the record's prefix. Dump lines have no stamp and stay whole.
            if (stamp.match(text).hasMatch())
                text = text.mid(text.indexOf(QStringLiteral(": ")) + 2);
            // Tested after the prefix is gone. A record whose own text began with "Trace " would
            // be dropped too, so tests must not use one.
            if (!text.startsWith(QStringLiteral("Trace ")))
                records.append(text);
        }
        return records;
    }

    // Declared before the session so that it is destroyed after it: the session's destructor still
    // reaches the trace in the bed's frame.
    SessionBed bed;
    std::unique_ptr<TraceSession> session;
    QString traceFile;
};

TEST_F(SessionTrace, PausedOrClosedTraceWritesNothingAndKeepsTheCharacterTable)
{
    // Only its address matters. Traced data sets the character table, to null or to the code
    // page's, so an unchanged pointer shows that the calls stopped before touching it.
    static const unsigned char sentinel[256] = {};
    session->ApplySettings();
    session->MakeEbcdic();
    bed.frame.trace.characterTable = sentinel;
    ASSERT_TRUE(bed.frame.trace.Pause());
    EXPECT_FALSE(session->IsTracing());

    const std::uint8_t data[] = {0xC1, 0xC2};
    // One call of each trace routine, used for both the paused and the stopped state.
    auto writeEverything = [&] {
        session->TraceData(data, 2, '<');
        session->TraceText(';', "log %d", 1);
        session->TraceTelnet('<', "DO %s", "ECHO");
        session->TraceCharacter(u'a');
        session->TraceKeyFunction(13, kFamily3278);
    };
    writeEverything();
    EXPECT_EQ(bed.frame.trace.characterTable, sentinel);

    // Tracing is seen to come back first, so the false after Stop is due to Stop and not left over
    // from the pause.
    ASSERT_TRUE(bed.frame.trace.Resume());
    EXPECT_TRUE(session->IsTracing());
    ASSERT_TRUE(bed.frame.trace.Stop());
    EXPECT_FALSE(session->IsTracing());
    writeEverything();
    EXPECT_EQ(bed.frame.trace.characterTable, sentinel);
    EXPECT_TRUE(Records().isEmpty()) << Records().join(u'\n').toStdString();
}

TEST_F(SessionTrace, DataOfAnEbcdicStreamIsShownThroughTheHostCodePage)
{
    session->ApplySettings();
    // In EBCDIC these bytes read "ABC 1". Read as ASCII, only 0x40 is printable, as "@", and the
    // others appear as dots, which gives "...@.".
    const std::uint8_t data[] = {0xC1, 0xC2, 0xC3, 0x40, 0xF1};

    session->TraceData(data, 5, '<');
    EXPECT_EQ(bed.frame.trace.characterTable, nullptr);
    // Changed between two calls with the same bytes, so any difference in the dump comes from the
    // stream's kind.
    session->MakeEbcdic();
    session->TraceData(data, 5, '>');
    EXPECT_NE(bed.frame.trace.characterTable, nullptr);

    const QStringList records = Records();
    // Each call writes a heading and, for so few bytes, a single dump line: two calls make four
    // records.
    ASSERT_EQ(records.size(), 4) << records.join(u'\n').toStdString();
    EXPECT_EQ(records[0], QStringLiteral("5 bytes rcvd"));
    EXPECT_TRUE(records[1].endsWith(QStringLiteral("...@."))) << records[1].toStdString();
    EXPECT_EQ(records[2], QStringLiteral("5 bytes sent"));
    EXPECT_TRUE(records[3].endsWith(QStringLiteral("ABC 1"))) << records[3].toStdString();
}

TEST_F(SessionTrace, AGoneCodePageIsNoLongerTheTracesCharacterTable)
{
    session->ApplySettings();
    session->MakeEbcdic();
    const std::uint8_t data[] = {0xC1};
    // Makes the trace point at the code page's table, which the session owns. The pointer must be
    // cleared before that object goes, or the trace would read freed memory.
    session->TraceData(data, 1, '<');
    ASSERT_NE(bed.frame.trace.characterTable, nullptr);
    session->ApplySettings(); // a new code page object
    EXPECT_EQ(bed.frame.trace.characterTable, nullptr);

    // Sets the table again, so that the destructor has something to clear.
    session->TraceData(data, 1, '<');
    ASSERT_NE(bed.frame.trace.characterTable, nullptr);
    session.reset();
    EXPECT_EQ(bed.frame.trace.characterTable, nullptr);
}

TEST_F(SessionTrace, TextAndTelnetLines)
{
    session->TraceText(';', "Connected to %s port %d", "example", 23);
    // The literal is split because a hex escape takes every hex digit that follows, so the "e"
    // would become part of "\x9F". The percent sign is in an argument, not in the format, and
    // comes out unchanged.
    session->TraceText(';', "%s", "Gr\xC3\xBC\xC3\x9F" "e 100%");
    // Longer than a record may be: 600 characters are cut to 511.
    session->TraceText(';', "%s", std::string(600, 'x').c_str());
    // The call names only the command. The direction and the leading IAC are added by the trace,
    // "RCVD" for '<' and "SENT" for '>'.
    session->TraceTelnet('<', "DO %s", "TERMINAL-TYPE");
    session->TraceTelnet('>', "SB %s %d %d IAC SE", "NAWS", 80, 24);
    // The cut counts characters, not the bytes of their UTF-8 form.
    QByteArray accents;
    // 600 characters of two bytes each make 1200 bytes. A cut at 511 bytes would leave only about
    // 255 characters, but 511 are expected.
    for (int i = 0; i < 600; ++i)
        accents += "\xC3\xA9";
    session->TraceText(';', "%s", accents.constData());

    const QStringList records = Records();
    ASSERT_EQ(records.size(), 6) << records.join(u'\n').toStdString();
    EXPECT_EQ(records[0], QStringLiteral("Connected to example port 23"));
    EXPECT_EQ(records[1], QString::fromUtf8("Grüße 100%"));
    EXPECT_EQ(records[2], QString(511, u'x'));
    EXPECT_EQ(records[3], QStringLiteral("RCVD: IAC DO TERMINAL-TYPE"));
    EXPECT_EQ(records[4], QStringLiteral("SENT: IAC SB NAWS 80 24 IAC SE"));
    EXPECT_EQ(records[5], QString(511, QChar(0xE9)));
}

TEST_F(SessionTrace, KeystrokesAndKeyFunctions)
{
    // Function ids have to lie above 255, because smaller values are traced as characters, as '%'
    // is below.
    const int enter3270 = CTermoraStatic::GetFunctionIdByName(kFamily3278, "Enter");
    ASSERT_GT(enter3270, 255);
    const int connect = CTermoraStatic::GetFunctionIdByName(0, "HostConnect");
    ASSERT_GT(connect, 255);

    session->TraceCharacter(u'%');
    session->TraceCharacter(u'\u00E9');
    // The euro sign is byte 80 (hex) in that code page, and the record shows both the code point
    // and the byte.
    session->TraceCharacter(u'\u20AC'); // code page 1252 of the test profile
    // Ids from this range carry a cursor position as their distance from 50000, so 51000 is traced
    // as CursorTo 1000.
    session->TraceKeyFunction(50000 + 1000, kFamily3278);
    session->TraceKeyFunction(enter3270, kFamily3278);
    session->TraceKeyFunction('%', kFamily3278);
    // Writes no record: nine calls are made and eight are expected.
    session->TraceKeyFunction(-1, kFamily3278);
    session->TraceKeyFunction(connect, 0);
    // Just below the cursor range and without a name, so the record is written with empty
    // brackets.
    session->TraceKeyFunction(49999, kFamily3278);

    const QStringList expected = {
        QStringLiteral("KeyStroke: %"),
        QString::fromUtf8("KeyStroke: é"),
        QStringLiteral("KeyStroke: U+20AC (80)"),
        QStringLiteral("KeyStroke: <CursorTo 1000>"),
        QStringLiteral("KeyStroke: <Enter>"),
        QStringLiteral("KeyStroke: %"),
        QStringLiteral("KeyStroke: <HostConnect>"),
        QStringLiteral("KeyStroke: <>"),
    };
    // The whole list is compared, so a surplus, missing or misplaced record fails the test.
    EXPECT_EQ(Records(), expected);
}

TEST_F(SessionTrace, StopLoggingFlushesThroughThePersonalityThenEndsTheLog)
{
    session->StartLogging();
    // This first round runs without the counting routine and shows that the log ends without it.
    session->ScreenFiles().StopLogging();
    EXPECT_FALSE(session->LoggingEnabled());

    session->StartLogging();
    session->SetFlushLog();
    session->ScreenFiles().StopLogging();
    // Exactly one flush for one stop. The count starts at zero because the routine was not
    // installed in the first round.
    EXPECT_EQ(session->flushes, 1);
    EXPECT_FALSE(session->LoggingEnabled());
    // The routine is the test session's own, which is gone when the base destructor stops the log.
    session->ClearFlushLog();
}

} // namespace
