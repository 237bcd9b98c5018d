// The session's side of screen presentation: the paint pass around the family's Paint slot, the
// status line and the frame's status-bar panes, the caret, scroll-back, the screen history,
// alerts and the notifications after an update. The renderer's own drawing is tested in
// screen/tests; here a recording painter and the fake view and frame show what the session asks.
#include "platform/MessagePump.h"
#include "termora/engine/dde/DdeItems.h"
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/screen/FontCodePages.h"

#include "termora/engine/screen/tests/RecordingScreenPainter.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/engine/presentation/ScreenUndo.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

using namespace sessiontest;

namespace {

// A shown session whose family routines, cell size and scroll-back rows the tests set.
class PresentSession : public TestSession
{
public:
    using TestSession::TestSession;
    // The services the families call, reached here directly.
    using CTermoraSession::Alert;
    using CTermoraSession::ClearScreenHistory;
    using CTermoraSession::SaveScreenHistory;
    using CTermoraSession::ScreenChanged;
    using CTermoraSession::SelectionRect;
    using CTermoraSession::SetInsertMode;
    using CTermoraSession::SuspendCursorUpdates;

    // The view pointer is stored even when shown is false, so a hidden session in these tests
    // still has a view it could wrongly touch.
    void Show(SessionView* view, bool shown = true)
    {
        m_view = view;
        SetShown(shown);
    }
    // Fixes the cell size in pixels without creating fonts, so the expected rectangles do not
    // depend on the fonts of the machine. With 8 x 16 the 80 x 24 screen is 640 x 384 pixels.
    void SetCell(int width, int height) { m_presentation->SetCellSize(width, height); }
    // The family's scroll-back ring holds the rows.
    void SetVirtualRows(int rows) { HistoryChanged(rows, 0); }
    // The rectangle is in cells, x being the column and y the row. A default QRect has no width or
    // height and leaves nothing selected.
    void SetSelection(const QRect& cells) { m_selectionModel.SelectCells(cells); }
    void SetStatusRowShown(bool shown) { m_presentation->SetStatusRowShown(shown); }
    // Stands in for a family that wrote to the screen: the flag is raised without a cell being
    // changed.
    void SetScreenChangedFlag() { m_screenChanged = true; }
    bool ScreenChangedFlag() const { return m_screenChanged; }
    void SetCaretBlink(bool allowed) { m_presentation->SetCursorBlink(allowed); }
    // A key refused without locking: typed on the attribute of a protected field (Erase/Write,
    // SF protected).
    void TypeIntoProtectedField()
    {
        // 0x1D is Start Field and 0x60 its attribute byte, with the protected bit 0x20 set. No Set
        // Buffer Address comes before it, so the attribute lands in cell 0, where the cursor is
        // put before the key is typed.
        const QByteArray record = QByteArray::fromHex("f5c31d60");
        m_tn3270.ProcessRecord(int(record.size()),
                               reinterpret_cast<const std::uint8_t*>(record.data()));
        m_tn3270.SetCursor(0, false);
        m_tn3270.TypeChar(u'Z');
    }
    void TypeAnotherKey() { m_tn3270.KeyFunction(Tn3270Family::KeyReset); }
    void SetLock(KeyboardLockReason reason, std::uint8_t aid = 0x60, int error = 0)
    {
        // Written straight into the family's state, so nothing that normally goes with locking the
        // keyboard happens here. Callers rebuild the status text themselves before they read it.
        m_tn3270.State().lockReason = reason;
        m_tn3270.State().currentAid = aid;
        m_tn3270.State().lastError = error;
    }
    void SetAidSentAgo(std::uint32_t milliseconds)
    {
        // Back-dates the start of the measurement, so a test gets a response time of several
        // seconds without waiting for it.
        m_collaborators->responseTimes.Start(platform::tickCount() - milliseconds);
    }
    std::uint32_t LastResponseTime() const { return m_collaborators->responseTimes.Last(); }
    std::vector<ScreenCell>& MutableCells() { return m_cells; }

    // The family's Paint slot: one cell 'A' at the top-left corner.
    void UseFakePaint() { m_personality.Paint = [](CTermoraSession& session, auto... arguments) {
            // The slot passes the session by its base type. The cast holds because the lambda is
            // put into the personality of a PresentSession. The personality has to be installed
            // first, as SetUp does, since this replaces one slot of it.
            return static_cast<PresentSession&>(session).Paint1(arguments...);
        }; }
    // Cells 0-9 are double width; cell 21 is the second half of a double-byte character, 20 the
    // first.
    void UseFakeCellKinds()
    {
        // Both slots are replaced together, because caret placement depends on the width of a cell
        // as well as on its double-byte half. The addresses are linear, so with 80 columns the
        // special cells all lie in row 0.
        m_personality.IsDoubleWidth = [](CTermoraSession& session, auto... arguments) {
            return static_cast<PresentSession&>(session).DoubleWidth(arguments...);
        };
        m_personality.DbcsCellKind = [](CTermoraSession& session, auto... arguments) {
            return static_cast<PresentSession&>(session).CellKind(arguments...);
        };
    }

    int paints = 0;

private:
    void Paint1(ScreenRenderer& renderer)
    {
        ++paints;
        // One run gives exactly one "text" call on the recording painter. The tests rely on that
        // when they count the calls to tell whether the status row was drawn as well.
        renderer.DrawCellRun(0, 0, u'A', qRgb(0, 255, 0), qRgb(0, 0, 0), 0);
    }
    int DoubleWidth(int address) { return address < 10 ? 1 : 0; }
    // 1 is the first half and 2 the second; 0 is an ordinary cell. Address 21 is the one from
    // which the caret has to step back to 20.
    int CellKind(int address) { return address == 20 ? 1 : address == 21 ? 2 : 0; }
};

// Gives each test a shown VT220 session with 8 x 16 cells and no display options. Tests that need
// a 3270 family or a hidden session make a further session from the same bed, which then shares
// its profile, view and frame.
class SessionPresentation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the session exists, so a test starts with a block caret, no blinking and
        // no status-bar panes, and turns on just the options it is about.
        bed.profile->DisplayOptions = 0;
        session = bed.MakeSession<PresentSession>();
        session->InstallPersonality(kFamilyVt220);
        session->SetCell(8, 16);
        session->Show(&bed.view);
    }

    // Declared before the session so that it is destroyed after it: the session keeps a pointer to
    // the bed's view and works on its profile and frame.
    SessionBed bed;
    std::unique_ptr<PresentSession> session;
};

// ---- The paint ----

TEST_F(SessionPresentation, AScreenPaintDrawsTheCellsTheStatusRowAndPutsTheCaretBack)
{
    session->UseFakePaint();
    session->SetStatusRowShown(true);
    session->SetScreenChangedFlag();
    bed.view.caret = true;
    // Showing the session in SetUp may have placed the caret already, so the count starts again
    // just before the paint.
    bed.view.caretPlacements = 0;
    RecordingScreenPainter painter;
    session->Presentation().Paint(painter, false);

    EXPECT_EQ(session->paints, 1);
    const QStringList texts = painter.Calls(QStringLiteral("text"));
    // The first call is the fake cell at 0,0 and the last belongs to the status row. A lower bound
    // is enough, since the test looks at the two ends of the list.
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("text 0,0 "))) << texts.front().toStdString();
    // The status row below the 24 rows carries the status text.
    EXPECT_TRUE(texts.back().contains(session->Presentation().StatusLine().left(20)))
        << texts.back().toStdString();
    EXPECT_EQ(bed.view.caretPlacements, 1);
    EXPECT_TRUE(bed.view.caret);
    // The paint uses up the changed flag. If it stayed raised, the next update would count as a
    // change although the screen has been drawn.
    EXPECT_FALSE(session->ScreenChangedFlag());
    // The rectangle is in cells: 80 columns and 25 rows, which are the 24 screen rows and the
    // status row.
    EXPECT_EQ(session->Presentation().Renderer().DirtyRect(), QRect(0, 0, 80, 25));
}

TEST_F(SessionPresentation, TheRubberBandIsDrawnOnlyWithItsOptionAndASelection)
{
    struct Case {
        bool selection;
        std::uint32_t editOptions;
        bool drawn;
    };
    const Case cases[] = {
        {true, editopt::RubberBandSelection, true},
        {true, 0, false},
        {false, editopt::RubberBandSelection, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection << " " << c.editOptions);
        // The option is read from the profile at the paint, so changing it between two paints of
        // the same session is enough.
        bed.profile->EditOptions = c.editOptions;
        session->SetSelection(c.selection ? QRect(2, 1, 3, 2) : QRect());
        RecordingScreenPainter painter;
        session->Presentation().Paint(painter, false);
        const QStringList bands = painter.Calls(QStringLiteral("rubberband"));
        EXPECT_EQ(!bands.isEmpty(), c.drawn);
        if (c.drawn) {
            // Cells (2,1) with size 3 x 2 become pixels: 2 * 8 = 16, 1 * 16 = 16, 3 * 8 = 24 wide
            // and 2 * 16 = 32 high.
            EXPECT_EQ(bands.front(), QStringLiteral("rubberband 16,16 24x32"));
        }
    }
}

// A selection shown inverted on the screen is not inverted on paper: a page, a PDF and a preview
// would show a bar of one colour there.
TEST_F(SessionPresentation, APrintPassLeavesTheSelectedCellsUninverted)
{
    session->Receive("text on row one\r\nand on row two");
    // Without the rubber band the selection is shown by inverting cells, which is the drawing this
    // test watches for.
    bed.profile->EditOptions = 0;
    session->SetSelection(QRect(2, 1, 3, 2));
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing);
        RecordingScreenPainter painter;
        session->Presentation().Paint(painter, printing);
        // Checks both directions with one comparison: the screen pass must have inverted
        // something, and the print pass must have inverted nothing.
        EXPECT_EQ(painter.Calls(QStringLiteral("invert")).isEmpty(), printing);
    }
}

TEST_F(SessionPresentation, APrintPassDrawsTheStatusRowOnlyWhenThePrintOptionsAskForIt)
{
    session->UseFakePaint();
    session->SetStatusRowShown(true);
    for (const bool printStatus : {false, true}) {
        SCOPED_TRACE(printStatus);
        // The status row is shown on the screen in both passes, so the print option alone decides
        // whether it reaches the paper.
        bed.profile->PrintOptions = printStatus ? printopt::PrintStatusLine : 0;
        bed.view.caretPlacements = 0;
        RecordingScreenPainter painter;
        session->Presentation().Paint(painter, true);
        const QStringList texts = painter.Calls(QStringLiteral("text"));
        // One call comes from the fake cell and, with the option, one more from the status row.
        EXPECT_EQ(texts.size(), printStatus ? 2 : 1);
        // Printing leaves the caret alone.
        EXPECT_EQ(bed.view.caretPlacements, 0);
    }
}

// ---- Status line ----

TEST_F(SessionPresentation, TheFramePanesFollowTheStatusText)
{
    // A 3270 session before record mode talks NVT.
    bed.SetFamily(kFamily3279, 24, 80);
    bed.profile->DisplayOptions = dispopt::StatusBar;
    // This local session hides the fixture's member of the same name, which was made for the VT220
    // before the bed's family changed.
    auto session = bed.MakeSession<PresentSession>(2);
    session->Show(&bed.view);
    session->SetInsertMode(true);
    // The address counts from 0 and the pane from 1: 2 * 80 + 9 is row 2, column 9 and reads
    // "03,10" below.
    session->Presentation().SetCursorAddress(2 * 80 + 9, 0);
    // With no screens waiting the print pane must have neither an icon nor a number. The value 3
    // set further down fills both.
    bed.frame.screensWaiting = 0;
    session->Presentation().DrawStatusLine();
    EXPECT_EQ(bed.frame.paneTexts[4], QStringLiteral("INS"));
    EXPECT_EQ(bed.frame.paneTexts[5], QStringLiteral("00:00.000"));
    EXPECT_EQ(bed.frame.paneTexts[6], QStringLiteral("03,10"));
    EXPECT_EQ(bed.frame.paneTexts[7], QStringLiteral("NVT"));
    EXPECT_EQ(bed.frame.paneIcons[1].first, SessionFrame::StatusIcon::None);
    EXPECT_EQ(bed.frame.paneIcons[2].first, SessionFrame::StatusIcon::None);
    EXPECT_TRUE(bed.frame.paneTexts[2].isEmpty());

    // A second change in the same display frame reaches the panes at the frame's end.
    bed.frame.screensWaiting = 3;
    session->Presentation().DrawStatusLine();
    // The deferred write needs the event loop to turn, so reading the panes directly after
    // DrawStatusLine would still show the old state. The 5000 ms are an upper limit, not a fixed
    // wait.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return bed.frame.paneIcons[2].first == SessionFrame::StatusIcon::Print; }, 5000));
    EXPECT_EQ(bed.frame.paneIcons[2].second, QStringLiteral("3 screen(s) waiting to be printed"));
    EXPECT_EQ(bed.frame.paneTexts[2], QStringLiteral("3"));
}

TEST_F(SessionPresentation, ABurstOfChangesReachesThePanesAndTheRowOnceAFrame)
{
    bed.profile->DisplayOptions = dispopt::StatusBar;
    session->SetStatusRowShown(true);
    // Turning the status row on may already have invalidated something. Clearing the list leaves
    // the rectangles caused by the cursor moves.
    bed.view.invalidatedRects.clear();
    QElapsedTimer clock;
    clock.start();
    // A host's data moves the cursor chunk after chunk.
    for (int column = 0; column < 80; ++column)
        session->Presentation().SetCursorAddress(80 + column, 1);
    // Whole display frames that passed during the loop. One write may go out at once and one more
    // for each frame, so a loop that ends within the first frame allows 1 and one that took two
    // and a half frames allows 3. A slow machine therefore does not fail the test.
    const qint64 frames = clock.elapsed() / FramePacer::kFrameMilliseconds;
    EXPECT_LE(bed.frame.paneWrites[6], 1 + frames);
    EXPECT_LE(int(bed.view.invalidatedRects.size()), 1 + frames);
    // The last position shows once the frame is over.
    ASSERT_TRUE(platform::pumpUntil([&] { return bed.frame.paneTexts[6] == u"02,80"; }, 5000));
    // The six characters from position 49 hold the cursor position. The last move went to 80 + 79
    // = 159, which is row 1, column 79 counted from 0.
    EXPECT_EQ(session->Presentation().StatusLine().mid(49, 6).trimmed(), QStringLiteral("02,80"));
}

TEST_F(SessionPresentation, WithoutTheStatusBarOptionOrWhenHiddenNoPaneIsTouched)
{
    // SetUp cleared the display options, so here the session is shown but the frame has no status
    // bar to fill. The second half reverses this: the option is set and the session is hidden.
    session->Presentation().DrawStatusLine();
    EXPECT_TRUE(bed.frame.paneTexts.empty());

    bed.profile->DisplayOptions = dispopt::StatusBar;
    session->Show(&bed.view, false);
    session->Presentation().SetCursorAddress(3 * 80 + 4, 0);
    session->Presentation().DrawStatusLine();
    EXPECT_TRUE(bed.frame.paneTexts.empty());
    // The text is built all the same when read (WinHLLAPI and GetText read it).
    EXPECT_EQ(session->Presentation().StatusLine().size(), 80);
    // 3 * 80 + 4 is row 3, column 4 counted from 0, so the text was brought up to date although no
    // pane was written.
    EXPECT_EQ(session->Presentation().StatusLine().mid(49, 6).trimmed(), QStringLiteral("04,05"));
}

TEST_F(SessionPresentation, OutsideAPaintTheStatusRowIsInvalidatedNotDrawn)
{
    session->SetStatusRowShown(true);
    bed.view.origin = QPoint(4, 10);
    bed.view.invalidatedRects.clear();
    session->Presentation().DrawStatusLine();
    ASSERT_EQ(bed.view.invalidatedRects.size(), 1u);
    // The view's origin is subtracted from the position: x is 0 - 4, and y is 24 * 16 + 1 - 10 =
    // 375. The 1 is the pixel by which the row starts below the 24 screen rows. The size does not
    // depend on the origin.
    EXPECT_EQ(bed.view.invalidatedRects.front(), QRect(-4, 24 * 16 + 1 - 10, 80 * 8, 16));
}

TEST_F(SessionPresentation, The3270KeyboardLockShowsItsReason)
{
    bed.SetFamily(kFamily3279, 24, 80);
    auto s = bed.MakeSession<PresentSession>(2);
    s->InstallPersonality(kFamily3279);
    struct Case {
        KeyboardLockReason reason;
        std::uint8_t aid;
        int error;
        const char* text;
    };
    // The AID matters just while the host is awaited: 0xF5 is named as PF5, while 0x60, which
    // means no AID, gives SYSTEM. A system lock shows SYSTEM even with Enter (0x7D) as the current
    // AID. The error number appears in the program check text, so 401 gives PROG401.
    const Case cases[] = {
        {KeyboardLockReason::NotLocked, 0x60, 0, ""},
        {KeyboardLockReason::WaitingForHost, 0xF5, 0, "X PF5"},
        {KeyboardLockReason::WaitingForHost, 0x60, 0, "X SYSTEM"},
        {KeyboardLockReason::SystemLock, 0x7D, 0, "X SYSTEM"},
        {KeyboardLockReason::ProgramCheck, 0x60, 401, "X PROG401"},
        {KeyboardLockReason::OperatorError, 0x60, 0, "X ?+"},
        {KeyboardLockReason::FunctionMissing, 0x60, 0, "X -f"},
        {KeyboardLockReason::ProtectedCursor, 0x60, 0, "X <0>"},
        {KeyboardLockReason::NoRoomToInsert, 0x60, 0, "X 0>"},
        {KeyboardLockReason::NumericField, 0x60, 0, "X NUM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        s->SetLock(c.reason, c.aid, c.error);
        EXPECT_EQ(s->Presentation().GetInhibitText(), QString::fromUtf8(c.text));
        s->Presentation().BuildStatusText();
        // The lock text has a field of 11 characters from position 8 in the status line. Trimming
        // drops its padding, so an unlocked keyboard compares equal to an empty text.
        EXPECT_EQ(s->Presentation().StatusLine().mid(8, 11).trimmed(), QString::fromUtf8(c.text));
    }

    // A key refused without locking the keyboard (the profile does not lock on operator errors)
    // shows its reason until the next key.
    s->SetLock(KeyboardLockReason::NotLocked);
    // The lock reason was put back to NotLocked, so the text expected next can come only from the
    // refused key and not from the last case of the table.
    s->TypeIntoProtectedField();
    EXPECT_EQ(s->Presentation().GetInhibitText(), QStringLiteral("X <0>"));
    s->Presentation().BuildStatusText();
    EXPECT_EQ(s->Presentation().StatusLine().mid(8, 11).trimmed(), QStringLiteral("X <0>"));
    s->TypeAnotherKey();
    EXPECT_EQ(s->Presentation().GetInhibitText(), QString());

    // While the host is awaited the response time counts on; other locks leave it alone.
    s->SetAidSentAgo(5000);
    s->SetLock(KeyboardLockReason::WaitingForHost, 0x7D);
    // Called for its side effect: while the host is awaited, asking for the lock text also brings
    // the last response time up to now. The upper bound of 60000 leaves room for a slow machine
    // and still catches a wrong start time.
    s->Presentation().GetInhibitText();
    EXPECT_GE(s->LastResponseTime(), 5000u);
    EXPECT_LT(s->LastResponseTime(), 60000u);
    s->SetAidSentAgo(9000);
    s->SetLock(KeyboardLockReason::OperatorError);
    s->Presentation().GetInhibitText();
    // The new start lies 9000 ms back, so a measurement taken now would be at least 9000. A
    // smaller value shows that asking for the text under an operator error did not update the
    // time.
    EXPECT_LT(s->LastResponseTime(), 9000u);
}

TEST_F(SessionPresentation, ACharacterFamilyHasNoLockText)
{
    EXPECT_TRUE(session->Presentation().GetInhibitText().isEmpty());
}

// ---- Caret ----

TEST_F(SessionPresentation, CaretShapeFollowsTheModeAndTheDisplayOptions)
{
    struct Case {
        std::uint32_t options;
        bool insert;
        bool blinkAllowed;
        int shape;
    };
    // The shape is 0 for a block, 1 for an underscore and 2 for a bar, plus 16 when it blinks;
    // 0x20000 is the cross-hair. Each mode has its own option bits: the cross-hair and blink
    // options of the normal caret change nothing in insert mode, and the reverse. Blinking needs
    // both the mode's option and permission, so the insert caret 0x1000 with blinking not allowed
    // gives 1 and not 17.
    const Case cases[] = {
        {0, false, true, 0},
        {dispopt::CursorUnderscore | dispopt::CursorBlinks, false, true, 1 + 16},
        {dispopt::CursorBar | dispopt::CursorBlinks, false, false, 2},
        {dispopt::CursorCrossHair, false, true, 0x20000},
        {dispopt::InsertCursorCrossHair, false, true, 0},
        {0x2000 | dispopt::InsertCursorBlinks | dispopt::CursorUnderscore, true, true, 2 + 16},
        {0x1000 | dispopt::InsertCursorBlinks, true, false, 1},
        {dispopt::InsertCursorCrossHair | dispopt::CursorCrossHair | dispopt::CursorBlinks, true,
         true, 0x20000},
        {dispopt::CursorCrossHair, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.options << " insert " << c.insert);
        bed.profile->DisplayOptions = c.options;
        session->SetCaretBlink(c.blinkAllowed);
        session->SetInsertMode(c.insert);
        EXPECT_EQ(session->Presentation().GetCaretShape(), c.shape);
    }
}

TEST_F(SessionPresentation, CaretRectangleByShapeWidthAndDoubleByteHalf)
{
    session->UseFakeCellKinds();
    struct Case {
        const char* what;
        std::uint32_t options;
        int address;
        QRect rect;
    };
    // Address 81 is row 1, column 1, hence 8,16. The underscore takes the lowest 2 of 16 pixels,
    // from 16 + 14 = 30. In double width both the position and the width double: column 3 starts
    // at 3 * 16 = 48, and the bar grows from 2 to 4 pixels. Either half of a double-byte character
    // gives the rectangle of the whole character, starting at cell 20.
    const Case cases[] = {
        {"block", 0, 81, QRect(8, 16, 8, 16)},
        {"underline", dispopt::CursorUnderscore, 81, QRect(8, 30, 8, 2)},
        {"bar", dispopt::CursorBar, 81, QRect(8, 16, 2, 16)},
        {"double width block", 0, 3, QRect(48, 0, 16, 16)},
        {"double width bar", dispopt::CursorBar, 3, QRect(48, 0, 4, 16)},
        {"first half of a double-byte character", 0, 20, QRect(160, 0, 16, 16)},
        {"second half of a double-byte character", 0, 21, QRect(160, 0, 16, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bed.profile->DisplayOptions = c.options;
        EXPECT_EQ(session->Presentation().GetCursorRect(c.address), c.rect);
    }
}

TEST_F(SessionPresentation, TheCaretIsPlacedOnlyWithFocusOnTheLiveScreen)
{
    struct Case {
        const char* what;
        bool focus;
        bool suspended;
        int scrolledBack;
        bool placed;
    };
    const Case cases[] = {
        {"focus, live", true, false, 0, true},
        {"no focus", false, false, 0, false},
        {"typing a paste", true, true, 0, false},
        {"scrolled back", true, false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case, so that neither a scroll-back position nor suspended
        // updates carry over into the next one.
        auto s = bed.MakeSession<PresentSession>();
        s->InstallPersonality(kFamilyVt220);
        s->SetCell(8, 16);
        s->Show(&bed.view);
        // A session without scroll-back lines ignores the position set next. 100 rows less the 24
        // shown leave room for position 3.
        s->SetVirtualRows(100);
        s->Presentation().SetScrollBackPosition(c.scrolledBack);
        bed.view.focus = c.focus;
        // Reset after the set-up calls, because scrolling can place or remove the caret by itself.
        // What is counted comes from UpdateCursor.
        bed.view.caretPlacements = 0;
        s->SuspendCursorUpdates(c.suspended);
        s->Presentation().UpdateCursor();
        EXPECT_EQ(bed.view.caretPlacements > 0, c.placed);
    }
    bed.view.focus = true;
}

TEST_F(SessionPresentation, InsertModeRecreatesTheCaretOnlyWhenOneExisted)
{
    bed.profile->DisplayOptions = 0x2000; // insert caret: bar
    // The insert caret has to differ from the normal block, so that the shape checked below shows
    // which mode's options were used.
    bed.view.caret = false;
    bed.view.caretPlacements = 0;
    session->SetInsertMode(true);
    EXPECT_EQ(bed.view.caretPlacements, 0);

    // Back to normal mode before the caret exists, so that the next call is a real change of mode.
    // Setting insert mode twice in a row does nothing.
    session->SetInsertMode(false);
    bed.view.caret = true;
    session->SetInsertMode(true);
    EXPECT_EQ(bed.view.caretPlacements, 1);
    EXPECT_EQ(bed.view.caretShape, 2);
    // No change, no new caret.
    session->SetInsertMode(true);
    EXPECT_EQ(bed.view.caretPlacements, 1);
}

TEST_F(SessionPresentation, SetCursorAddressWrapsStepsOffASecondHalfAndAdvises)
{
    session->UseFakeCellKinds();
    // The first argument asks for screen advises and the second for cursor advises, so an entry in
    // the frame's list here can come only from the cursor.
    session->Dde().SetAdvise(false, true);
    // The address wraps around the 1920 cells: 1925 becomes 5, and -1 further down becomes 1919.
    // With 0 as the second argument the cursor moves without an advise; 1 makes the caret and the
    // advise follow.
    EXPECT_EQ(session->Presentation().SetCursorAddress(24 * 80 + 5, 0), 1);
    EXPECT_EQ(session->CursorAddress(), 5);
    EXPECT_TRUE(bed.frame.ddeAdvises.empty());

    session->Presentation().SetCursorAddress(-1, 0);
    EXPECT_EQ(session->CursorAddress(), 24 * 80 - 1);

    bed.view.caretPlacements = 0;
    session->Presentation().SetCursorAddress(21, 1);
    // 21 is the second half of the fake double-byte character, so the cursor is stored one cell
    // earlier. The view is given the corrected address as well, not the one that was asked for.
    EXPECT_EQ(session->CursorAddress(), 20);
    EXPECT_EQ(bed.view.caretAddress, 20);
    EXPECT_EQ(bed.view.caretPlacements, 1);
    ASSERT_EQ(bed.frame.ddeAdvises.size(), 1u);
    EXPECT_EQ(bed.frame.ddeAdvises.front().first, SessionFrame::AdviseCursor);

    // While a paste types, neither the caret nor the advise follows.
    session->SuspendCursorUpdates(true);
    session->Presentation().SetCursorAddress(30, 1);
    // Suspending holds back what is shown and reported, not the position: the address itself still
    // moves, and the next typed character depends on it.
    EXPECT_EQ(session->CursorAddress(), 30);
    EXPECT_EQ(bed.view.caretPlacements, 1);
    EXPECT_EQ(bed.frame.ddeAdvises.size(), 1u);
}

TEST_F(SessionPresentation, ToggleCrossHairWritesTheProfileAndTogglesTheModesBit)
{
    session->Presentation().ToggleCrossHairCursor();
    EXPECT_EQ(bed.profile->DisplayOptions & dispopt::CursorCrossHair, dispopt::CursorCrossHair);
    // Not modified although an option has just changed, because the toggle saves the profile at
    // once. The file checked next is the result of that save.
    EXPECT_FALSE(bed.profile->Modified);
    EXPECT_TRUE(QFile::exists(bed.folder + bed.profile->GetFileName()));
    EXPECT_EQ(bed.view.caretShape & 0x20000, 0x20000);

    session->SetInsertMode(true);
    session->Presentation().ToggleCrossHairCursor();
    // In insert mode the toggle works on the insert caret's own bit. The bit set earlier for the
    // normal caret stays set through both of the following toggles.
    EXPECT_EQ(bed.profile->DisplayOptions & dispopt::InsertCursorCrossHair,
              dispopt::InsertCursorCrossHair);
    session->Presentation().ToggleCrossHairCursor();
    EXPECT_EQ(bed.profile->DisplayOptions & dispopt::InsertCursorCrossHair, 0u);
    EXPECT_EQ(bed.profile->DisplayOptions & dispopt::CursorCrossHair, dispopt::CursorCrossHair);
}

// ---- Geometry ----

TEST_F(SessionPresentation, PointToCellCountsTheOriginAndStopsAtTheScreen)
{
    bed.view.origin = QPoint(16, 32);
    struct Case {
        int x, y;
        bool inside;
        int column, row;
    };
    // The origin is added before dividing by the cell size: x 7 gives (7 + 16) / 8 = 2, and x 8
    // gives 3. The last pixel inside is 639, column 79; one more is column 80 and outside. For x
    // -17 the sum is -1, which integer division would turn into column 0, so a negative position
    // has to be refused before the division.
    const Case cases[] = {
        {0, 0, true, 2, 2},
        {7, 15, true, 2, 2},
        {8, 16, true, 3, 3},
        {80 * 8 - 17, 24 * 16 - 33, true, 79, 23},
        {80 * 8 - 16, 0, false, 0, 0},
        // The status row is not a screen row.
        {0, 24 * 16 - 32, false, 0, 0},
        {-17, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int column = -1;
        int row = -1;
        EXPECT_EQ(session->Presentation().PointToCell(c.x, c.y, column, row), c.inside);
        if (c.inside) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, c.row);
        }
    }
}

TEST_F(SessionPresentation, TheScreenRectangleIsCentredInTheClientArea)
{
    session->SetStatusRowShown(true);
    bed.view.client = QRect(0, 0, 800, 500);
    bed.view.globalOffset = QPoint(100, 50);
    // 640 x 400 (24 rows and the status row of 16 pixels).
    EXPECT_EQ(session->Presentation().GetScreenRect(), QRect(100 + 80, 50 + 50, 640, 400));
    // A client lower than the screen shows it from the top, where the view paints it.
    bed.view.client = QRect(0, 0, 800, 300);
    // Centring would give a top margin of (300 - 400) / 2 = -50. It stops at 0, while the
    // horizontal margin stays at 80.
    EXPECT_EQ(session->Presentation().GetScreenRect(), QRect(100 + 80, 50, 640, 400));
}

TEST_F(SessionPresentation, InvalidateSelectionRepaintsTheSelectedCells)
{
    // With nothing selected even a request for an immediate repaint must leave the view alone.
    session->Presentation().InvalidateSelection(true);
    EXPECT_TRUE(bed.view.invalidatedRects.empty());

    bed.view.origin = QPoint(8, 0);
    session->SetSelection(QRect(2, 1, 3, 2));
    bed.view.immediateUpdates = 0;
    bed.view.invalidatedRects.clear();
    session->Presentation().InvalidateSelection(false);
    ASSERT_EQ(bed.view.invalidatedRects.size(), 1u);
    // The selection starts at pixel 2 * 8 = 16, less the origin's 8. The argument of
    // InvalidateSelection decides just whether the view repaints at once; the rectangle is
    // invalidated either way.
    EXPECT_EQ(bed.view.invalidatedRects.back(), QRect(8, 16, 24, 32));
    EXPECT_EQ(bed.view.immediateUpdates, 0);
    session->Presentation().InvalidateSelection(true);
    EXPECT_EQ(bed.view.immediateUpdates, 1);
}

// ---- Scroll-back ----

TEST_F(SessionPresentation, ScrollCodesMoveAndClampThePosition)
{
    // 124 rows less the 24 on the screen leave 100 lines to scroll back, which is the highest
    // position.
    session->SetVirtualRows(24 + 100);
    struct Case {
        int start;
        int code;
        int thumb;
        int position;
    };
    // The position counts lines back from the live screen, while the thumb counts from the oldest
    // line, so thumb 60 gives 100 - 60 = 40. A page is 24 lines and is clamped at both ends: 90 +
    // 24 stops at 100 and 10 - 24 at 0. The final thumb position and the unknown code 99 leave the
    // position as it was.
    const Case cases[] = {
        {0, ScrollLineUp, 0, 1},
        {5, ScrollLineDown, 0, 4},
        {0, ScrollLineDown, 0, 0},
        {0, ScrollPageUp, 0, 24},
        {90, ScrollPageUp, 0, 100},
        {30, ScrollPageDown, 0, 6},
        {10, ScrollPageDown, 0, 0},
        {0, ScrollThumbTrack, 60, 40},
        {0, ScrollTop, 0, 100},
        {50, ScrollBottom, 0, 0},
        {7, ScrollThumbPosition, 3, 7},
        {7, 99, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " code " << c.code);
        session->Presentation().SetScrollBackPosition(c.start);
        session->Presentation().Scroll(c.code, c.thumb);
        EXPECT_EQ(session->Presentation().ScrollBackPosition(), c.position);
        // The view's bar: 0 at the oldest line.
        EXPECT_EQ(bed.view.scrollPosition, 100 - c.position);
    }
}

TEST_F(SessionPresentation, WithoutScrollBackLinesScrollingDoesNothing)
{
    // The family installed in SetUp has reported no history rows, so the highest position is 0 and
    // both ways of scrolling are clamped to it.
    session->Presentation().Scroll(ScrollTop, 0);
    EXPECT_EQ(session->Presentation().ScrollBackPosition(), 0);
    session->Presentation().SetScrollBackPosition(5);
    EXPECT_EQ(session->Presentation().ScrollBackPosition(), 0);
}

TEST_F(SessionPresentation, MoreThanHalfAScreenRepaintsAllElseTheWindowScrolls)
{
    session->SetVirtualRows(24 + 100);
    session->SetSelection(QRect(1, 2, 3, 4));
    bed.view.caret = true;
    bed.view.wholeInvalidations = 0;

    // 12 lines are exactly half of the 24 rows and are still scrolled in the window, by 12 * 16
    // pixels. The limit is crossed from 13 lines on.
    session->Presentation().SetScrollBackPosition(12);
    ASSERT_EQ(bed.view.scrolls.size(), 1u);
    EXPECT_EQ(bed.view.scrolls.front().first, 12 * 16);
    EXPECT_EQ(bed.view.scrolls.front().second, QRect(0, 0, 640, 384));
    EXPECT_EQ(bed.view.wholeInvalidations, 0);
    EXPECT_EQ(bed.view.immediateUpdates, 1);
    EXPECT_FALSE(bed.view.caret); // left the live screen
    // The selection moves down with its text, from row 2 to row 2 + 12.
    EXPECT_EQ(session->SelectionRect(), QRect(1, 14, 3, 4));

    // From 12 to 25 is a step of 13 lines, so the whole view is repainted and no further scroll is
    // recorded. The selection follows to row 27, below the visible rows, and is kept rather than
    // dropped.
    session->Presentation().SetScrollBackPosition(25);
    EXPECT_EQ(bed.view.scrolls.size(), 1u);
    EXPECT_EQ(bed.view.wholeInvalidations, 1);
    EXPECT_EQ(session->SelectionRect(), QRect(1, 27, 3, 4));

    session->Presentation().SetScrollBackPosition(20);
    ASSERT_EQ(bed.view.scrolls.size(), 2u);
    // From 25 to 20 the content moves up by 5 lines, hence the negative distance.
    EXPECT_EQ(bed.view.scrolls.back().first, -5 * 16);

    session->Presentation().ResetScrollBack();
    EXPECT_EQ(session->Presentation().ScrollBackPosition(), 0);
    EXPECT_EQ(bed.view.scrollPosition, 100);
}

// ---- History ----

TEST_F(SessionPresentation, UndoAndRedoRestoreTheCellsAndTheCursorAndRepaint)
{
    session->MutableCells()[0].character = 'a';
    session->Presentation().SetCursorAddress(5, 0);
    // Saves the cells with 'a' and cursor 5 as one step. The changes after it are not saved
    // explicitly, so the later Redo can bring back 'b' and cursor 6 only if Undo itself keeps the
    // state it replaces.
    session->SaveScreenHistory();
    session->MutableCells()[0].character = 'b';
    session->Presentation().SetCursorAddress(6, 0);
    EXPECT_EQ(session->UndoHistory().UndoCount(), 1u);

    bed.view.immediateUpdates = 0;
    ASSERT_TRUE(session->UndoHistory().Undo());
    EXPECT_EQ(session->Cells()[0].character, 'a');
    EXPECT_EQ(session->CursorAddress(), 5);
    EXPECT_EQ(bed.view.immediateUpdates, 1);
    // Undo writes the cells back without the family taking part, so it has to raise the changed
    // flag as a host's update would.
    EXPECT_TRUE(session->ScreenChangedFlag());
    // One step was saved and has been used. Undo on an empty history reports false.
    EXPECT_FALSE(session->UndoHistory().Undo());

    ASSERT_TRUE(session->UndoHistory().Redo());
    EXPECT_EQ(session->Cells()[0].character, 'b');
    EXPECT_EQ(session->CursorAddress(), 6);

    session->SaveScreenHistory();
    session->ClearScreenHistory();
    EXPECT_EQ(session->UndoHistory().UndoCount(), 0u);
    EXPECT_EQ(session->UndoHistory().RedoCount(), 0u);
}

// ---- Alerts ----

TEST_F(SessionPresentation, AlertsAreMutedByTheirOwnOption)
{
    struct Case {
        unsigned kind;
        std::uint32_t hostOptions;
        std::uint32_t keyboardOptions;
        bool sounds;
    };
    // Each option mutes one kind: SuppressHostAlarms silences kind 0 and NoOperatorErrorAlarm
    // silences kind 48. The crossed cases show that neither affects the other's kind, and kind 64
    // sounds even with both set.
    const Case cases[] = {
        {0, 0, 0, true},
        {0, hostopt::SuppressHostAlarms, 0, false},
        {0, 0, kbdopt::NoOperatorErrorAlarm, true},
        {48, 0, 0, true},
        {48, 0, kbdopt::NoOperatorErrorAlarm, false},
        {48, hostopt::SuppressHostAlarms, 0, true},
        {64, hostopt::SuppressHostAlarms, kbdopt::NoOperatorErrorAlarm, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.hostOptions << " "
                                        << c.keyboardOptions);
        bed.profile->HostOptions = c.hostOptions;
        bed.profile->KeyboardOptions = c.keyboardOptions;
        bed.frame.alerts.clear();
        session->Alert(c.kind);
        EXPECT_EQ(bed.frame.alerts.size(), c.sounds ? 1u : 0u);
        if (c.sounds) {
            EXPECT_EQ(bed.frame.alerts.front(), c.kind);
        }
    }
}

// ---- After an update ----

TEST_F(SessionPresentation, AChangedScreenOfAHiddenOrScrolledBackSessionIsFlagged)
{
    for (const bool scrolledBack : {false, true}) {
        SCOPED_TRACE(scrolledBack);
        auto s = bed.MakeSession<PresentSession>(7);
        s->InstallPersonality(kFamilyVt220);
        // The loop variable is also the shown argument: the first pass tests a hidden session at
        // the live screen, the second a shown one that is scrolled back by two lines.
        s->Show(&bed.view, scrolledBack);
        s->SetVirtualRows(100);
        if (scrolledBack)
            s->Presentation().SetScrollBackPosition(2);
        // Showing and scrolling may already have reached the frame and the view, so the records
        // are cleared just before the update.
        bed.frame.highlightedTabs.clear();
        bed.frame.markedButtons.clear();
        bed.view.wholeInvalidations = 0;
        s->SetScreenChangedFlag();
        s->ScreenChanged(s->CursorAddress(), true);
        ASSERT_EQ(bed.frame.highlightedTabs.size(), 1u);
        EXPECT_EQ(bed.frame.highlightedTabs.front(), s.get());
        ASSERT_EQ(bed.frame.markedButtons.size(), 1u);
        // The button's number is 32000 plus the 7 given to MakeSession.
        EXPECT_EQ(bed.frame.markedButtons.front(), 32007u);
        // What the view shows, another screen or older lines, has not changed, so the update is
        // flagged and not repainted.
        EXPECT_EQ(bed.view.wholeInvalidations, 0);
    }
}

TEST_F(SessionPresentation, AChangedScreenOfTheShownSessionIsRepainted)
{
    for (const bool now : {false, true}) {
        SCOPED_TRACE(now);
        bed.view.wholeInvalidations = 0;
        bed.view.immediateUpdates = 0;
        // Raised again for each pass, so that the second one does not depend on what the first
        // update left behind.
        session->SetScreenChangedFlag();
        session->ScreenChanged(session->CursorAddress(), now);
        EXPECT_EQ(bed.view.wholeInvalidations, 1);
        EXPECT_EQ(bed.view.immediateUpdates, now ? 1 : 0);
        EXPECT_TRUE(bed.frame.highlightedTabs.empty());
    }
}

TEST_F(SessionPresentation, AdvisesGoOutForTheScreenAndForACursorThatMoved)
{
    struct Case {
        const char* what;
        bool changed;
        bool moved;
        std::vector<int> items;
    };
    const Case cases[] = {
        {"screen changed, cursor moved", true, true, {0, 1}},
        {"screen changed, cursor stayed", true, false, {0}},
        {"only the cursor moved", false, true, {1}},
        {"nothing", false, false, {}},
    };
    session->Dde().SetAdvise(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bed.frame.ddeAdvises.clear();
        // Moves the cursor without an advise of its own, so the list holds just what ScreenChanged
        // sends. ScreenChanged is given the address before the update: 3 differs from 10 and
        // counts as moved, 10 does not.
        session->Presentation().SetCursorAddress(10, 0);
        if (c.changed)
            session->SetScreenChangedFlag();
        session->ScreenChanged(c.moved ? 3 : 10, false);
        std::vector<int> items;
        for (const auto& advise : bed.frame.ddeAdvises) {
            items.push_back(advise.first);
            EXPECT_EQ(advise.second, session.get());
        }
        EXPECT_EQ(items, c.items);
        // No paint runs between the cases, so what it would have reset is reset here. Otherwise
        // the changed cases could carry over into the last two, which expect no screen advise.
        session->Presentation().ResetDirtyRect();
    }
}

TEST_F(SessionPresentation, AnUnchangedScreenUpdatesTheCaretAndStatusLineOnly)
{
    session->SetStatusRowShown(true);
    // As after the paint of the installed family's blank screen.
    session->Presentation().ResetDirtyRect();
    bed.view.caretPlacements = 0;
    bed.view.wholeInvalidations = 0;
    bed.view.invalidatedRects.clear();
    // The old address equals the current one and no flag is raised, yet the caret is still placed
    // once and the status row invalidated.
    session->ScreenChanged(session->CursorAddress(), true);
    EXPECT_EQ(bed.view.caretPlacements, 1);
    EXPECT_EQ(bed.view.wholeInvalidations, 0);
    EXPECT_EQ(bed.view.invalidatedRects.size(), 1u); // the status row
}

TEST_F(SessionPresentation, TopOnUpdateBringsTheSessionToTheFront)
{
    // Set after the session was made and without ApplySettings: the update itself reads the option
    // from the profile.
    bed.profile->HostOptions = hostopt::TopOnUpdate;
    session->ScreenChanged(session->CursorAddress(), false);
    ASSERT_EQ(bed.frame.broughtToFront.size(), 1u);
    EXPECT_EQ(bed.frame.broughtToFront.front().first, session.get());
    EXPECT_FALSE(bed.frame.broughtToFront.front().second);
}

// ---- Fonts, code page, tooltips ----

TEST_F(SessionPresentation, AFaceThatIsNotInstalledFallsBackToTheDefaultScreenFont)
{
    bed.profile->ScreenFont.faceName = QStringLiteral("No Such Face 9d1f");
    // Cleared first, so that the flag checked below shows that CreateFonts replaced the face in
    // the profile and did not just fall back while drawing.
    bed.profile->Modified = false;
    session->Presentation().CreateFonts(0, 0);
    EXPECT_TRUE(bed.profile->Modified);
    int points = 0;
    EXPECT_EQ(bed.profile->ScreenFont.faceName, bed.store->DefaultScreenFont(points).faceName);
    EXPECT_EQ(bed.profile->ScreenFontWidth, 0);
    // The exact size depends on the fonts of the machine, so the test asks only for a usable cell.
    // A size of 0 would break the divisions that turn pixels into cells.
    EXPECT_GT(session->Presentation().CellWidth(), 0);
    EXPECT_GT(session->Presentation().CellHeight(), 0);
}

TEST(SessionFontCodePage, CharacterSetsGiveTheirCodePages)
{
    // 0 and -1 are different answers: character set 2 is known and gives 0, while 1 and 99 give
    // -1, which no code page uses.
    const std::pair<int, int> cases[] = {
        {0, 1252}, {2, 0}, {128, 932}, {129, 949}, {134, 936}, {136, 950},
        {204, 1251}, {238, 1250}, {255, 437}, {1, -1}, {99, -1},
    };
    for (const auto& [charSet, codePage] : cases)
        EXPECT_EQ(FontCodePages::ForCharSet(std::uint8_t(charSet)), codePage) << charSet;
}

TEST_F(SessionPresentation, TheFontsCodePageIsTheAnsiCodePageOnlyWhenTheProfileAsksForIt)
{
    bed.profile->ScreenFont.charSet = 128;
    // -1 in the profile means that the font decides: character set 128 gives 932, which is
    // double-byte.
    bed.profile->ANSICodePage = -1;
    session->Presentation().CreateFonts(0, 0);
    EXPECT_EQ(session->Presentation().FontCodePage(), 932);
    EXPECT_EQ(static_cast<SessionServices&>(*session).AnsiCodePage(), 932);
    EXPECT_TRUE(session->Presentation().DoubleByteAnsi());

    bed.profile->ANSICodePage = 1250;
    // The changed code page is applied before the fonts are made again. The font keeps character
    // set 128, so the result of 1250 shows that the profile's own value wins over the font's.
    session->ApplySettings();
    session->Presentation().CreateFonts(0, 0);
    EXPECT_EQ(static_cast<SessionServices&>(*session).AnsiCodePage(), 1250);
    EXPECT_FALSE(session->Presentation().DoubleByteAnsi());
}

TEST_F(SessionPresentation, ToggleCodePageKeepsTheCodePageWithoutAnAlternate)
{
    session->ApplySettings();
    // Compared with the value from before the call and not with a fixed character, so the test
    // holds for whichever host code page the bed's profile uses.
    const char16_t before = session->FromHost(0xC1);
    EXPECT_FALSE(session->ToggleCodePage());
    EXPECT_EQ(session->FromHost(0xC1), before);
}

TEST_F(SessionPresentation, ToolTipsAskedOfTheSessionHaveNoText)
{
    QString text = QStringLiteral("left over");
    EXPECT_FALSE(session->OnToolTipNeedText(text));
    // The text is emptied although the answer is false, so a caller that ignores the result cannot
    // show what an earlier tooltip left there.
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
