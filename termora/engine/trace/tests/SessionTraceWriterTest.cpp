// The session's trace records: the texts of key functions and characters, the cut of long texts,
// and nothing written while the trace is closed or paused.
#include "termora/engine/trace/SessionTraceWriter.h"

#include "common/CSocketTrace.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sessiontracewritertest {

// Format takes a va_list, so a variadic wrapper is needed to call it with plain arguments.
QString Formatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const QString text = SessionTraceWriter::Format(format, arguments);
    va_end(arguments);
    return text;
}

TEST(SessionTraceWriterTest, KeyFunctionTexts)
{
    struct Case
    {
        int id;
        TerminalFamily family;
        const char* text;
    };
    // One row for each way a text is made: a looked-up name, a cursor position taken from the id,
    // a character below 256, and a negative id, which has no name and leaves the brackets empty.
    const Case cases[] = {
        {32913, kFamily3278, "<Enter>"},
        {50005, kFamily3278, "<CursorTo 5>"},
        {'a', kFamily3278, "a"},
        {-2, kFamily3278, "<>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SessionTraceWriter::KeyFunctionText(c.id, c.family), QString::fromLatin1(c.text));
    }
}

TEST(SessionTraceWriterTest, LongTextsAreCutBetweenCharacters)
{
    EXPECT_EQ(Formatted("%d bytes", 12), QStringLiteral("12 bytes"));
    const QString plain = Formatted("%s", QString(600, u'x').toUtf8().constData());
    EXPECT_EQ(plain.size(), 511);
    // A character outside the BMP across the limit is left out whole.
    const QString pairs = QString(510, u'y') + QStringLiteral("\U0001F600\U0001F600");
    // The input is 510 + 2 + 2 = 514 units. Unit 511 is the first half of the first emoji, so the
    // result ends after the last y, one short of the limit.
    const QString cut = Formatted("%s", pairs.toUtf8().constData());
    EXPECT_EQ(cut.size(), 510);
}

TEST(SessionTraceWriterTest, NothingIsWrittenWhileTheTraceIsClosedOrPaused)
{
    QTemporaryDir folder;
    CSocketTrace trace;
    CSocketTrace* current = nullptr;
    // The lambda captures `current` by reference, so assigning it later gives the same writer a
    // trace.
    SessionTraceWriter writer([&] { return current; }, [] { return 7; });
    EXPECT_FALSE(writer.IsActive());
    writer.Text(';', QStringLiteral("no trace"));

    current = &trace;
    // A trace object exists now but has not been opened, which must count as inactive just like a
    // null one.
    EXPECT_FALSE(writer.IsActive()) << "closed";
    const QString file = folder.filePath(QStringLiteral("trace.txt"));
    ASSERT_EQ(trace.Open(file, QString(), false, false), 0);
    EXPECT_TRUE(writer.IsActive());
    writer.Text(';', QStringLiteral("first line"));
    ASSERT_TRUE(trace.Pause());
    EXPECT_FALSE(writer.IsActive());
    writer.Text(';', QStringLiteral("while paused"));
    // The trace is stopped before its file is read back.
    trace.Stop();

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    EXPECT_TRUE(content.contains("first line"));
    // Records refused during the pause, or before there was a trace, must be dropped for good and
    // not held back for later.
    EXPECT_FALSE(content.contains("while paused"));
    EXPECT_FALSE(content.contains("no trace"));
}

} // namespace sessiontracewritertest
