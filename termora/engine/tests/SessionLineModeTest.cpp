// Line mode in a 3270 session: host text written row by row into cells of host codes, the
// controls a line terminal knows, the wrap to the first row, the shown view's caret, and the
// finished rows in the session log.
#include "platform/MessagePump.h"
#include "testsupport/SessionTestSupport.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"

#include "termora/model/SessionProfileOptions.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

// A session switched to a family as record mode would switch it, optionally shown in a view.
class LineModeSession : public TestSession
{
public:
    using TestSession::TestSession;

    void UseFamily(TerminalFamily family)
    {
        m_currentFamily = family;
        InstallPersonality(family);
    }
    void Show(SessionView* view)
    {
        m_view = view;
        SetShown(true);
    }
    int Write(const QByteArray& text, bool hostCodes = false)
    {
        return WriteLineModeText(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                 int(text.size()), hostCodes);
    }
    void PlaceCursor(int row, int column) { m_cursorAddress = row * m_columns + column; }
    bool LoggingOn() const { return m_files.loggingEnabled; }
};

class SessionLineMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.SetFamily(kFamily3278, 24, 80);
        log = bed.folder + QStringLiteral("line.log");
    }

    // A 24 x 80 3278 session in record mode; logging to `log` when asked.
    std::unique_ptr<LineModeSession> Make(bool logging = false, std::uint32_t logOptions = 0)
    {
        if (logging) {
            bed.profile->LogFile = log;
            bed.profile->HostOptions |= hostopt::LoggingEnabled | logOptions;
        }
        auto session = bed.MakeSession<LineModeSession>();
        session->ApplySettings();
        session->UseFamily(kFamily3278);
        return session;
    }

    static int Cursor(const LineModeSession& session, int row, int column)
    {
        return row * session.Columns() + column;
    }
    static QString Text(const LineModeSession& session, int row)
    {
        return session.GetRowText(row);
    }
    // The log's file once it holds `expected`, or after a while: its lines go into it together
    // when the event loop turns.
    QByteArray Logged(const QByteArray& expected) const
    {
        platform::pumpUntil([&] { return testfiles::readBytes(log) == expected; }, kLoggedMs);
        return testfiles::readBytes(log);
    }
    static constexpr std::uint32_t kLoggedMs = 5000;

    SessionBed bed;
    QString log;
};

TEST_F(SessionLineMode, CharactersBecomeHostCodesWithTheirAttributesCleared)
{
    auto session = Make();
    std::vector<ScreenCell>& cells = const_cast<std::vector<ScreenCell>&>(session->Cells());
    cells[0].attribute = 0xE0;
    cells[0].foreground = 0xF2;
    cells[1].highlighting = 0xF1;

    EXPECT_EQ(session->Write("Ab 1"), 4);
    EXPECT_EQ(session->Cells()[0].character, 0xC1);
    EXPECT_EQ(session->Cells()[1].character, 0x82);
    EXPECT_EQ(session->Cells()[2].character, 0x40);
    EXPECT_EQ(session->Cells()[3].character, 0xF1);
    for (int i = 0; i < 2; ++i) {
        const ScreenCell& cell = session->Cells()[i];
        EXPECT_EQ(cell.attribute | cell.foreground | cell.highlighting, 0) << i;
    }
    EXPECT_EQ(session->CursorAddress(), 4);
    EXPECT_EQ(Text(*session, 0), QStringLiteral("Ab 1\r\n"));

    // Bytes that are host codes already are stored as they are.
    session->Write("\xC3\x81", true);
    EXPECT_EQ(session->Cells()[4].character, 0xC3);
    EXPECT_EQ(session->Cells()[5].character, 0x81);
    EXPECT_EQ(Text(*session, 0), QStringLiteral("Ab 1Ca\r\n"));
}

TEST_F(SessionLineMode, CharacterCellsKeepTheirBytes)
{
    // A session fallen back to NVT holds its screen as ANSI text.
    bed.SetFamily(kFamilyNvt, 24, 80);
    auto session = bed.MakeSession<LineModeSession>();
    session->ApplySettings();
    session->UseFamily(kFamilyNvt);
    session->Write("caf\xE9");
    EXPECT_EQ(session->Cells()[3].character, 0xE9);
    EXPECT_EQ(Text(*session, 0), QStringLiteral("caf\u00E9\r\n"));
}

TEST_F(SessionLineMode, ControlsMoveTheCursor)
{
    struct Case {
        const char* name;
        int row, column;
        QByteArray bytes;
        int expectedRow, expectedColumn;
    };
    const Case cases[] = {
        {"TAB to the next multiple of 8", 0, 3, "\t", 0, 8},
        {"TAB at column 77 stops at the last column", 0, 77, "\t", 0, 79},
        {"TAB at the last column stays", 0, 79, "\t", 0, 79},
        {"CR", 5, 40, "\r", 5, 0},
        {"LF keeps the column", 5, 40, "\n", 6, 40},
        {"VT and FF as LF", 5, 40, "\v\f", 7, 40},
        {"LF on the last row wraps to the first", 23, 7, "\n", 0, 7},
        {"BS", 2, 10, "\b", 2, 9},
        {"BS at column 0 stays", 2, 0, "\b", 2, 0},
        {"other controls are ignored, DEL is a character", 2, 10,
         QByteArray("\x01\x1B\x7F", 3), 2, 11},
        {"the last column starts the next row", 3, 79, "x", 4, 0},
        {"the last cell starts the first row", 23, 79, "x", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = Make();
        session->PlaceCursor(c.row, c.column);
        session->Write(c.bytes);
        EXPECT_EQ(session->CursorAddress(), Cursor(*session, c.expectedRow, c.expectedColumn));
    }
}

TEST_F(SessionLineMode, EightyOneCharactersLogTheFirstRowOnce)
{
    auto session = Make(true);
    session->Write(QByteArray(80, 'a') + "b");
    EXPECT_EQ(session->CursorAddress(), Cursor(*session, 1, 1));
    EXPECT_EQ(session->Cells()[80].character, 0x82);
    EXPECT_EQ(Logged(QByteArray(80, 'a') + "\r\n"), QByteArray(80, 'a') + "\r\n");
    EXPECT_TRUE(session->LoggingOn());
}

TEST_F(SessionLineMode, TheScreenWrapsToTheTopWithoutScrolling)
{
    auto session = Make();
    session->Write("top row");
    session->PlaceCursor(23, 0);
    session->Write("last\nX");
    EXPECT_EQ(Text(*session, 23), QStringLiteral("last\r\n"));
    // Row 0 keeps its old text where the new one does not reach.
    EXPECT_EQ(Text(*session, 0), QStringLiteral("top Xow\r\n"));
    EXPECT_EQ(session->CursorAddress(), Cursor(*session, 0, 5));
}

TEST_F(SessionLineMode, NakClearsTheRestOfTheRowAndStartsTheNext)
{
    auto session = Make(true);
    session->Write("keep this part");
    session->PlaceCursor(0, 4);
    std::vector<ScreenCell>& cells = const_cast<std::vector<ScreenCell>&>(session->Cells());
    cells[20].foreground = 0xF4;
    session->Write("\x15");
    EXPECT_EQ(session->CursorAddress(), Cursor(*session, 1, 0));
    EXPECT_EQ(Text(*session, 0), QStringLiteral("keep\r\n"));
    for (int i = 4; i < 80; ++i) {
        const ScreenCell& cell = session->Cells()[i];
        ASSERT_EQ(cell.character | cell.foreground, 0) << i;
    }
    EXPECT_EQ(Logged(QByteArray("keep\r\n")), QByteArray("keep\r\n"));
}

TEST_F(SessionLineMode, RowTextEndsAtTheLastCharacter)
{
    auto session = Make();
    session->Write("a b   \n");
    session->PlaceCursor(2, 0);
    session->Write(QByteArray("x\0\0y", 4));
    EXPECT_EQ(Text(*session, 0), QStringLiteral("a b\r\n"));
    EXPECT_EQ(Text(*session, 1), QStringLiteral("\r\n"));
    // A null between characters reads as the blank it shows.
    EXPECT_EQ(Text(*session, 2), QStringLiteral("x  y\r\n"));
    EXPECT_EQ(Text(*session, -1), QStringLiteral("\r\n"));
    EXPECT_EQ(Text(*session, 24), QStringLiteral("\r\n"));
}

TEST_F(SessionLineMode, TheLogStartsAfreshUnlessItAppends)
{
    ASSERT_TRUE(testfiles::writeBytes(log, "old\r\n"));
    auto fresh = Make(true);
    fresh->Write("one  \r\ntwo\r\n");
    EXPECT_EQ(Logged(QByteArray("one\r\ntwo\r\n")), QByteArray("one\r\ntwo\r\n"));
    fresh.reset();

    auto appending = Make(true, hostopt::LogAppend);
    appending->Write("three\r\n");
    EXPECT_EQ(Logged(QByteArray("one\r\ntwo\r\nthree\r\n")), QByteArray("one\r\ntwo\r\nthree\r\n"));
}

TEST_F(SessionLineMode, AUtf8LogBeginsWithItsMark)
{
    bed.profile->LogFileFormat = 3;
    auto session = Make(true);
    session->Write("\xE9\n");
    EXPECT_EQ(Logged(QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n")), QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n"));
}

TEST_F(SessionLineMode, AHostWriteCopiesTheWholeScreenIntoTheLog)
{
    auto session = Make(true);
    // Erase/Write, WCC 0xC3: "AB" at row 0, "C" at row 1, column 2.
    const QByteArray record = QByteArray::fromHex("f5c3c1c211c1d2c3");
    session->Personality().HostData(
        *session, int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
    const QByteArray blankRow = QByteArray(80, ' ') + "\r\n";
    QByteArray expected = "AB" + QByteArray(78, ' ') + "\r\n" + "  C" + QByteArray(77, ' ')
                          + "\r\n";
    for (int row = 2; row < 24; ++row)
        expected += blankRow;
    EXPECT_EQ(Logged(expected), expected);
}

// The failure is said once, with the file and the cause, on the message line and in a box.
TEST_F(SessionLineMode, AFailedLogWriteEndsLoggingAndIsSaidOnce)
{
    log = bed.folder + QStringLiteral("missing-folder/line.log");
    auto session = Make(true);
    ASSERT_TRUE(session->LoggingOn());
    testsupport::ScriptedMessageBoxes boxes;
    session->Write("row\nrow\n");
    EXPECT_FALSE(session->LoggingOn());
    // The text is on the screen all the same.
    EXPECT_EQ(Text(*session, 0), QStringLiteral("row\r\n"));
    const QString said =
        log + QStringLiteral(" file open failure: No such file or directory. Logging is turned off.");
    EXPECT_EQ(session->StatusMessage(), said);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, said);
}

// The log's lines wait and go into the file together: a screen saved to the log comes after
// them and the lines logged later after it, and a write that fails then ends logging, said once
// as a failure to write.
TEST_F(SessionLineMode, TheLinesThatWaitGoFirstAndTheirFailureEndsLogging)
{
    auto session = Make(true);
    session->Write("one\r\ntwo\r\n");
    ASSERT_TRUE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::LogScreenFile, false));
    EXPECT_TRUE(testfiles::readBytes(log).startsWith("one\r\ntwo\r\none"));
    // Lines logged after it follow it.
    session->Write("three\r\n");
    const QByteArray saved = Logged(testfiles::readBytes(log) + "three\r\n");
    EXPECT_TRUE(saved.endsWith("\r\nthree\r\n")) << saved.right(40).toStdString();

    testsupport::ScriptedMessageBoxes boxes;
    {
        // No room for another byte in any file.
        const testsupport::ScopedFileSizeLimit full(rlim_t(saved.size()));
        session->Write("four\r\n");
        EXPECT_TRUE(platform::pumpUntil([&] { return !session->LoggingOn(); }, kLoggedMs));
    }
    const QString said = log + QStringLiteral(" file write failure: File too large. Logging is turned off.");
    EXPECT_EQ(session->StatusMessage(), said);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, said);
    EXPECT_EQ(testfiles::readBytes(log), saved);
}

TEST_F(SessionLineMode, TheShownViewGetsTheCaretAtTheNewCursorAndARepaint)
{
    auto session = Make();
    session->Show(&bed.view);
    bed.view.caret = true;
    bed.view.pendingUpdate = false;
    session->Write("hello\a");
    EXPECT_TRUE(bed.view.caret);
    EXPECT_EQ(bed.view.caretAddress, 5);
    EXPECT_TRUE(bed.view.pendingUpdate);
    EXPECT_EQ(bed.frame.alerts.size(), 1u);
}

} // namespace
