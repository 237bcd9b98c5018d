// The terminal view offscreen: what it paints (caption, centred screen, margins, the caret and its
// cross hair, found in grabbed images), what keys, characters, mouse buttons, the wheel, the
// scroll bar, drops and key-function commands do to the shown session, and its place in the
// main frame.
#include "termora/shell/CTermoraView.h"

#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/KEYMAPENTRY.h"
#include "termora/model/KeyGroup.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/OwnerDraw.h"
#include "termora/shell/tests/FrameTestBed.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/filetransfer/TransferRequest.h"
#include "termora/engine/presentation/ScreenPresentation.h"

#include "platform/KeyIdentity.h"
#include "platform/MessagePump.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using sessiontest::SessionBed;

// 3270 key functions the tests map.
constexpr int kViewKeyPf5 = 32927;
// ViewKeyMap binds this to Print Screen, and the command test near the end sends the same number
// as a literal.
constexpr int kViewKeyEnter = 32913;
// RecordMouse writes this with the cell, so a click in column 3 of row 2 is recorded as "mouse
// 32950 at 3,2".
constexpr int kViewMouseCursorTo = 32950;

// A session whose family is real for painting; RecordInput makes its key, character, mouse and
// transfer entries record what reaches them, with a keyboard map of the test's own.
class ViewSession : public sessiontest::TestSession
{
public:
    using TestSession::TestSession;

    // The order matters to the tests: fonts and personality are in place before the view is
    // attached, and the session is marked shown last, when m_view is already set.
    void Start(TerminalFamily family, SessionView* view)
    {
        ApplySettings();
        // A small cell, so that a 24 x 80 screen fits the offscreen screen with margins to spare.
        Presentation().CreateFonts(12, 6);
        InstallPersonality(family);
        m_view = view;
        SetShown(true);
    }
    // Call this after Start, which installs the family's personality; the assignments here then
    // replace four of its entries for this session only. Everything else, painting included, stays
    // the family's own.
    void RecordInput(std::shared_ptr<CTermoraKeyboardMap> map)
    {
        // The entry hands over a plain CTermoraSession, and the static_cast holds because this
        // m_personality belongs to a ViewSession. The generic argument pack lets the signature of
        // RecordKey decide which arguments are expected.
        m_personality.KeyFunction = [](CTermoraSession& session, auto... arguments) {
            return static_cast<ViewSession&>(session).RecordKey(arguments...);
        };
        m_personality.Character = [](CTermoraSession& session, auto... arguments) {
            return static_cast<ViewSession&>(session).RecordCharacter(arguments...);
        };
        m_personality.MouseAction = [](CTermoraSession& session, auto... arguments) {
            return static_cast<ViewSession&>(session).RecordMouse(arguments...);
        };
        m_personality.FileTransfer = [](CTermoraSession& session, auto... arguments) {
            return static_cast<ViewSession&>(session).RecordTransfer(arguments...);
        };
        // The map has to be made for the family set on the next line; ViewKeyMap builds its map
        // for kFamily3278 too.
        m_keyboardMap = std::move(map);
        m_currentFamily = kFamily3278;
    }
    // With 50 held rows and a 24-row screen the scroll bar's range becomes 50 - 24 = 26.
    void SetHeldRows(int rows) { HistoryChanged(rows, 0); }
    // A shown status row raises StatusLineRows, which SizeClient adds to the height of the screen,
    // so call this before sizing the client.
    void ShowStatusRow(bool shown) { m_presentation->SetStatusRowShown(shown); }

    // One entry for each recorded call, in order of arrival. The tests compare the whole list, so
    // a key that acts twice or also types its character fails as surely as one that does nothing.
    QStringList input;

private:

    // Key functions are kept as decimal text, so 32927 can't be mistaken for a typed character,
    // which is kept as itself.
    void RecordKey(int functionId) { input.append(QString::number(functionId)); }
    int RecordCharacter(char16_t character)
    {
        input.append(QString(QChar(character)));
        return 1;
    }
    int RecordMouse(int functionId, int column, int row)
    {
        input.append(QStringLiteral("mouse %1 at %2,%3").arg(functionId).arg(column).arg(row));
        return 1;
    }
    int RecordTransfer()
    {
        input.append(QStringLiteral("transfer"));
        return 1;
    }
};

// The view with the test's session shown and its alerts recorded.
class ShownSessionView : public CTermoraView
{
public:
    ShownSessionView() : CTermoraView(nullptr, QStringLiteral("Termora 4.0.8")) {}
    CTermoraSession* GetActiveSession() const override { return session; }
    void PlayAlert(unsigned kind) override { alerts.push_back(kind); }
    void StartFtpClient() override { ++ftpStarts; }

    // Not owned. The fixture holds the session and must clear this pointer before destroying it.
    CTermoraSession* session = nullptr;
    std::vector<unsigned> alerts;
    int ftpStarts = 0;
};

// P: PF5; Print Screen: Enter; the left button: CursorTo (mouse group); Alt+F5: nothing (taken).
std::shared_ptr<CTermoraKeyboardMap> ViewKeyMap()
{
    auto map = std::make_shared<CTermoraKeyboardMap>(QStringLiteral("ViewKeys"), kFamily3278);
    const auto assign = [&](quint16 virtualKey, quint8 modifiers, std::uint32_t functionId,
                            std::uint8_t group) {
        KEYMAPENTRY entry;
        entry.functionId = functionId;
        entry.virtualKey = virtualKey;
        entry.modifiers = modifiers;
        entry.group = group;
        // EXPECT rather than ASSERT: a refused assignment fails the test, but the remaining keys
        // are still assigned.
        EXPECT_TRUE(map->AssignKey(entry, {}, false));
    };
    assign(0x50, 0, kViewKeyPf5, KeyGroupTerminal);
    assign(platform::VK_SNAPSHOT, 0, kViewKeyEnter, KeyGroupTerminal);
    assign(platform::VK_LBUTTON, 0, kViewMouseCursorTo, KeyGroupTerminal);
    // The function keys have consecutive codes, so VK_F1 + 4 is F5 (0x70 + 4 = 0x74). Function 0
    // makes the key an assigned one that runs nothing, which is a different case from an
    // unassigned key.
    assign(platform::VK_F1 + 4, platform::KeyModAlt, 0, KeyGroupTerminal);
    return map;
}

// Grabs the viewport and not the whole view, so image coordinates are client coordinates and the
// scroll bar stays out. The fixed format gives all images the same 32-bit pixels to compare.
QImage GrabView(CTermoraView& view)
{
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels that differ between two images of the same size; false in `inverted` when one of
// them is not the other's inverse.
QRegion DifferingPixels(const QImage& a, const QImage& b, bool& inverted)
{
    QRegion region;
    // Equal images leave this true with an empty region, so a caller that expects a change must
    // check the region as well.
    inverted = true;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Format_RGB32 has no meaningful alpha, so the top byte is masked off before
            // comparing.
            const QRgb pa = a.pixel(x, y) & 0xFFFFFF;
            const QRgb pb = b.pixel(x, y) & 0xFFFFFF;
            if (pa == pb)
                continue;
            // QRegion joins touching pixels, so a region gathered pixel by pixel compares equal to
            // one made from a single rectangle.
            region += QRect(x, y, 1, 1);
            // Inverse colours differ in all 24 bits: 0x0000FF against 0xFFFF00 gives 0xFFFFFF,
            // while 0x0000FF against 0x000000 gives 0x0000FF and clears the flag.
            if ((pa ^ pb) != 0xFFFFFF)
                inverted = false;
        }
    }
    return region;
}

// Tests adjust bed.profile, then call Show or ShowRecording, then SizeClient and, where the caret
// matters, Focus. SizeClient reads the session's cell size and so needs a session first.
class CTermoraViewTest : public ::testing::Test
{
protected:
    CTermoraViewTest()
    {
        bed.SetFamily(kFamilyVt220, 24, 80);
        // A still block caret and a solid frame unless a test wants otherwise.
        bed.profile->DisplayOptions = dispopt::SolidFrame;
        bed.profile->KeyboardOptions = 0;
        // With ScaleToWindow off, the cell size from ViewSession::Start survives resizing, and the
        // pixel arithmetic of the tests depends on that.
        bed.profile->FontOptions = 0;
    }
    ~CTermoraViewTest() override
    {
        // The view is declared before the session and so outlives it; without this line
        // GetActiveSession would return a dangling pointer during the rest of the teardown.
        view.session = nullptr;
        session.reset();
    }

    // A 3270 display by default: its family paints the cells.
    ViewSession& Show(TerminalFamily family = kFamily3278)
    {
        bed.SetFamily(family, 24, 80);
        session = bed.MakeSession<ViewSession>();
        session->Start(family, &view);
        // On the first Show the view has no active session until Start has finished, so it can't
        // act on a half-prepared one.
        view.session = session.get();
        return *session;
    }
    // Fixed to the 3270 family because ViewKeyMap is made for it.
    ViewSession& ShowRecording()
    {
        Show(kFamily3278);
        session->RecordInput(ViewKeyMap());
        return *session;
    }
    // The screen plus the margins given, as the client area.
    void SizeClient(int extraWidth, int extraHeight)
    {
        // Computed before the window is shown or resized, since with ScaleToWindow either can
        // change the cell size. With cells of 6 x 12 and no status row, the screen is 480 x 288.
        const QSize screen(session->Columns() * session->Presentation().CellWidth(),
                           (session->Rows() + session->Presentation().StatusLineRows())
                               * session->Presentation().CellHeight());
        // A shown widget lays its scroll bar out at once.
        if (!view.isVisible()) {
            view.show();
            // A failed ASSERT in this helper leaves only the helper; the calling test runs on with
            // the failure recorded.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        }
        // The view is larger than its viewport by the frame and the scroll bar. Adding the
        // difference between wanted and present viewport size to the outer size gives the exact
        // client: from 400 x 300 to 521 x 318, the window grows by 121 x 18.
        view.resize(view.size() + (screen + QSize(extraWidth, extraHeight))
                    - view.viewport()->size());
        ASSERT_EQ(view.viewport()->size(), screen + QSize(extraWidth, extraHeight));
    }
    // The window has to be active before hasFocus can be true, hence the wait between activating
    // it and setting the focus.
    void Focus()
    {
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(view.hasFocus());
    }
    // The pixels the caret changes: the view grabbed with the focus and without it.
    QRegion CaretPixels(bool& inverted)
    {
        // Needs a caret that doesn't blink, or it could be in its hidden phase at the first grab.
        Focus();
        const QImage withCaret = GrabView(view);
        // Only the focus goes; the window keeps its size and content, so what differs between the
        // two images is the caret.
        view.clearFocus();
        const QImage without = GrabView(view);
        return DifferingPixels(without, withCaret, inverted);
    }
    // Delivers the event straight to the view, whatever has the focus. The result is whether the
    // view accepted it; false means the key was left for others, such as the menus.
    bool SendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                 const QString& text = QString())
    {
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }

    // Destruction runs in reverse order, session, view, bed, so the session never outlives the
    // view and the profile it was given.
    SessionBed bed;
    ShownSessionView view;
    std::unique_ptr<ViewSession> session;
};

// ---- Painting ----

TEST_F(CTermoraViewTest, WithoutSessionPaintsCaptionWithShadowOnBlueGradient)
{
    view.resize(480, 360);
    const QImage image = GrabView(view);
    // Taken from the image rather than from 360, because the gradient spans the viewport and that
    // may be smaller than the view.
    const int height = image.height();
    // The gradient's top row is the full blue; its left edge is gradient all the way down.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF,
              ownerdraw::GradientRowColour(QColor(0, 0, 255), 0, height).rgb() & 0xFFFFFF);
    EXPECT_EQ(image.pixel(0, height / 2) & 0xFFFFFF,
              ownerdraw::GradientRowColour(QColor(0, 0, 255), height / 2, height).rgb() & 0xFFFFFF);
    // White caption pixels, and black shadow pixels where the gradient is still bright.
    int white = 0;
    int shadow = 0;
    for (int y = 0; y < height * 3 / 4; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            // The comparison adds 1 or 0 for each pixel.
            white += pixel == 0xFFFFFF;
            shadow += pixel == 0;
        }
    }
    // Loose limits: how many pixels are pure white or black depends on the font found and its
    // smoothing.
    EXPECT_GT(white, 50);
    EXPECT_GT(shadow, 50);
}

TEST_F(CTermoraViewTest, ScreenIsCentredWithIntegerHalvesOfTheMargins)
{
    Show();
    SizeClient(41, 30);
    // 41 / 2 = 20 and 30 / 2 = 15. The origin is negative because it is the client's top-left seen
    // from the screen: the screen starts 20 pixels in and 15 down.
    EXPECT_EQ(view.GetScreenOrigin(), QPoint(-20, -15));
    EXPECT_EQ(view.ScreenOrigin(), view.GetScreenOrigin());
    // A client smaller than the screen puts the screen at the top-left.
    SizeClient(-50, -20);
    EXPECT_EQ(view.GetScreenOrigin(), QPoint(0, 0));
    // The status row counts as screen.
    session->ShowStatusRow(true);
    SizeClient(10, 10);
    // SizeClient includes the status row, so 10 spare pixels give 5 above. Were the row left out
    // of the centring, a 12-pixel row would make it (10 + 12) / 2 = 11.
    EXPECT_EQ(view.GetScreenOrigin(), QPoint(-5, -5));
}

TEST_F(CTermoraViewTest, MarginsAreSolidInTheSessionBackgroundOrAGradient)
{
    Show();
    SizeClient(40, 40);
    QImage image = GrabView(view);
    // The margins are 40 / 2 = 20 pixels wide, so both corner pixels lie well outside the cells.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF,
              session->Presentation().Renderer().Colour(0).background & 0xFFFFFF);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1) & 0xFFFFFF,
              session->Presentation().Renderer().Colour(0).background & 0xFFFFFF);

    // Changed while the session is running and with no call to the view: the next paint has to
    // read the option afresh.
    bed.profile->DisplayOptions &= ~dispopt::SolidFrame;
    image = GrabView(view);
    const int height = image.height();
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF,
              ownerdraw::GradientRowColour(QColor(0, 0, 255), 0, height).rgb() & 0xFFFFFF);
    // The right margin at half height shows that the gradient is measured over the whole client
    // height and not over each margin strip.
    EXPECT_EQ(image.pixel(image.width() - 1, height / 2) & 0xFFFFFF,
              ownerdraw::GradientRowColour(QColor(0, 0, 255), height / 2, height).rgb()
                  & 0xFFFFFF);
}

// One cursor shape. The options are added to SolidFrame, and the two flags say which lines of the
// cross hair should appear beside the caret itself.
struct CaretCase
{
    const char* name;
    std::uint32_t displayOptions;
    bool vertical;
    bool horizontal;
};

class CaretPixelsTest : public CTermoraViewTest, public ::testing::WithParamInterface<CaretCase>
{
};

TEST_P(CaretPixelsTest, CaretAndCrossHairAreInvertedAtTheCursorCell)
{
    const CaretCase& c = GetParam();
    bed.profile->DisplayOptions = dispopt::SolidFrame | c.displayOptions;
    Show();
    SizeClient(30, 20);
    // Address 165 is column 5 of row 2, away from the edges, so both lines extend to either side
    // of the cell.
    const int address = 2 * 80 + 5;
    session->Presentation().SetCursorAddress(address, 0);

    bool inverted = false;
    const QRegion pixels = CaretPixels(inverted);
    EXPECT_TRUE(inverted);
    // Half of the 30 and 20 extra pixels given to SizeClient.
    const QPoint margin(15, 10);
    const int cw = session->Presentation().CellWidth();
    const int ch = session->Presentation().CellHeight();
    const QRect cursor = session->Presentation().GetCursorRect(address);
    // Both rectangles are in screen coordinates, without the margin; the image is in client
    // coordinates, hence the translation below.
    EXPECT_EQ(view.CaretRect(), cursor);
    // The parts are combined with exclusive or because each one inverts pixels, and a pixel
    // inverted twice looks untouched.
    QRegion expected(cursor.translated(margin));
    // The line runs in the pixel column just left of the cell, over all 24 rows: with cells 6
    // wide, x = 5 * 6 - 1 = 29.
    if (c.vertical)
        expected ^= QRect(5 * cw - 1, 0, 1, 24 * ch).translated(margin);
    // QRect::bottom is the last row inside, so + 1 is the first row below the cell: with cells 12
    // high, row 2 ends at y = 35 and the line is at 36. Where it meets the vertical line the two
    // inversions cancel out.
    if (c.horizontal)
        expected ^= QRect(0, cursor.bottom() + 1, 80 * cw, 1).translated(margin);
    EXPECT_EQ(pixels, expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CaretPixelsTest,
    ::testing::Values(
        CaretCase {"block", dispopt::CursorSolid, false, false},
        CaretCase {"underline", dispopt::CursorUnderscore, false, false},
        CaretCase {"bar", dispopt::CursorBar, false, false},
        CaretCase {"cross hair", dispopt::CursorCrossHair, true, true},
        CaretCase {"cross hair horizontal only",
                   dispopt::CursorCrossHair | dispopt::CrossHairHorizontal, false, true},
        CaretCase {"cross hair vertical only",
                   dispopt::CursorCrossHair | dispopt::CrossHairVertical, true, false}),
    [](const ::testing::TestParamInfo<CaretCase>& info) {
        // Test names may hold only letters, digits and underscores, so the blanks are replaced.
        return QString::fromLatin1(info.param.name).replace(QLatin1Char(' '), QLatin1Char('_'))
            .toStdString();
    });

// A host that sends faster than the display shows gets one repaint per display frame, not one
// per record: the first at once, the rest merged; when the records stop, the last is painted
// within a frame without anything else asking for it.
TEST_F(CTermoraViewTest, RepaintsOfRecordsMergeToOnePerFrameAndTheLastIsShown)
{
    Show();
    SizeClient(0, 0);
    // Lets paints left over from showing and sizing finish, so they aren't counted as paints of
    // records.
    platform::pumpUntil([&] { return !view.HasPendingUpdate(); }, 2000);
    // The first record comes a frame after the last paint.
    QTest::qWait(FramePacer::kFrameMilliseconds + 5);
    int paints = 0;
    // Watches the viewport, where a scroll area's paint events arrive. The filter returns false so
    // that the paint still takes place.
    struct PaintCounter : QObject
    {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    view.viewport()->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    constexpr int kRecords = 200;
    // No events are processed in this loop, so no timer can fire; paints counted here come from
    // the UpdateNow calls themselves.
    for (int record = 0; record < kRecords; ++record) {
        view.InvalidateAll();
        view.UpdateNow();
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(paints, 1) << "the first record is painted at once";
    // One paint for the first record, one for rounding, and one for each full frame that passed.
    // If a frame were 16 ms and the loop took 50, the limit would be 5 paints for 200 records.
    EXPECT_LE(paints, 2 + elapsed / FramePacer::kFrameMilliseconds);
    // Once the event loop runs again, the repaint held back by the pacing has to come on its own,
    // with no further UpdateNow.
    EXPECT_TRUE(platform::pumpUntil([&] { return !view.HasPendingUpdate(); }, 2000))
        << "the last record's screen was never painted";
    view.viewport()->removeEventFilter(&counter);
}

TEST_F(CTermoraViewTest, CaretFollowsTheCursorAndLeavesNoTrace)
{
    Show();
    SizeClient(0, 0);
    Focus();
    const QImage start = GrabView(view);
    session->SetShown(true);
    // Address 81 is row 1, column 1. Moving there must also restore the cell that the caret
    // leaves.
    session->Presentation().SetCursorAddress(81, 1);
    EXPECT_EQ(view.CaretRect(), session->Presentation().GetCursorRect(81));
    session->Presentation().SetCursorAddress(0, 1);
    EXPECT_EQ(view.CaretRect(), session->Presentation().GetCursorRect(0));
    // Back where it started: the same pixels as before.
    bool inverted = false;
    // An inversion not undone at cell 81, or a caret missing or drawn twice at cell 0, would show
    // up as differing pixels.
    EXPECT_TRUE(DifferingPixels(start, GrabView(view), inverted).isEmpty());
}

TEST_F(CTermoraViewTest, BlinkingCaretIsShownThenHiddenByItsTimer)
{
    bed.profile->DisplayOptions = dispopt::SolidFrame | dispopt::CursorBlinks;
    Show();
    SizeClient(0, 0);
    Focus();
    ASSERT_TRUE(view.CaretShown());
    EXPECT_EQ(view.CaretShape() & 0x10, 0x10);
    // Grabbed while the caret is known to be shown, so the first change seen later is its hiding.
    const QImage on = GrabView(view);
    // The caret's phase is looked at until it turns: a loaded machine may miss one turn or two.
    bool inverted = false;
    QRegion changed;
    // The flash time covers a whole on and off cycle. At 1000 ms the loop looks every 100 ms,
    // about five times in each phase, and gives up after ten cycles.
    QDeadlineTimer deadline(10 * QApplication::cursorFlashTime());
    while (changed.isEmpty() && !deadline.hasExpired()) {
        QTest::qWait(QApplication::cursorFlashTime() / 10);
        changed = DifferingPixels(on, GrabView(view), inverted);
    }
    // The client has no margins here, so the cursor's screen rectangle can be compared with image
    // pixels untranslated.
    EXPECT_EQ(changed, QRegion(session->Presentation().GetCursorRect(session->CursorAddress())));
    EXPECT_TRUE(inverted);
}

TEST_F(CTermoraViewTest, CaretIsHiddenWithoutFocusAndDestroyCursorCounts)
{
    Show();
    SizeClient(0, 0);
    view.clearFocus();
    EXPECT_FALSE(view.CaretShown());
    // The result tells whether there was a caret to remove: false without the focus, true once
    // after Focus, then false again.
    EXPECT_FALSE(view.DestroyCursor());
    Focus();
    EXPECT_TRUE(view.CaretShown());
    EXPECT_TRUE(view.DestroyCursor());
    EXPECT_FALSE(view.DestroyCursor());
    view.clearFocus();
    // Placing it without the focus does nothing.
    view.PlaceCursor(0, QRect(0, 0, 6, 12), 0);
    EXPECT_FALSE(view.CaretShown());
}

// ---- Scroll bar, wheel, layout, font ----

TEST_F(CTermoraViewTest, ScrollBarFollowsTheScrollBack)
{
    Show();
    QScrollBar* bar = view.verticalScrollBar();
    view.UpdateScrollBar();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(bar->isEnabled());

    session->SetHeldRows(50);
    view.UpdateScrollBar();
    // The bar's value is its maximum less the scroll-back position, so position 0, the live
    // screen, sits at the bottom: 26 - 0 = 26.
    EXPECT_EQ(bar->maximum(), 26);
    EXPECT_EQ(bar->value(), 26);
    EXPECT_TRUE(bar->isEnabled());

    session->Presentation().SetScrollBackPosition(5);
    // Position 5 gives 26 - 5 = 21. The bar moves without a call to UpdateScrollBar, since
    // SetScrollBackPosition informs the view.
    EXPECT_EQ(bar->value(), 21);

    // The wheel scrolls back a line for a turn away from the user, forward for one towards.
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle of 120 is one notch of an ordinary wheel. It raises the position from 5 to 6 and so
    // lowers the bar from 21 to 20.
    QCoreApplication::sendEvent(view.viewport(), &up);
    EXPECT_EQ(session->Presentation().ScrollBackPosition(), 6);
    EXPECT_EQ(bar->value(), 20);
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &down);
    EXPECT_EQ(session->Presentation().ScrollBackPosition(), 5);

    // The bar's own buttons and thumb.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The directions are opposite: one step down the bar takes its value from 21 to 22 and the
    // position from 5 to 4.
    EXPECT_EQ(session->Presentation().ScrollBackPosition(), 4);
    EXPECT_EQ(bar->value(), 22);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(session->Presentation().ScrollBackPosition(), 0);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    // The top of the bar is the oldest held row, position 26.
    EXPECT_EQ(session->Presentation().ScrollBackPosition(), 26);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(CTermoraViewTest, LayoutSizesTheWindowToTheScreen)
{
    Show();
    // Starts from a client too small in both directions, so that UpdateLayout has to enlarge the
    // window.
    SizeClient(-100, -50);
    view.UpdateLayout();
    EXPECT_EQ(view.viewport()->size(),
              QSize(80 * session->Presentation().CellWidth(),
                    (24 + session->Presentation().StatusLineRows())
                        * session->Presentation().CellHeight()));
}

TEST_F(CTermoraViewTest, FontFitsTheWindowDownToSixByFour)
{
    bed.profile->FontOptions = fontopt::ScaleToWindow;
    Show();
    // Without a scalable font the sizes below could not be reached, so the test stops here.
    ASSERT_TRUE(session->Presentation().Fonts().Scalable());
    // Room for cells of 10 x 20.
    SizeClient(80 * 10 - 80 * session->Presentation().CellWidth(),
               24 * 20 - 24 * session->Presentation().CellHeight());
    // 800 x 480 pixels for 80 x 24 cells allow at most 10 x 20; a larger cell would cut off the
    // screen.
    EXPECT_LE(80 * session->Presentation().CellWidth(), view.viewport()->width());
    EXPECT_LE(24 * session->Presentation().CellHeight(), view.viewport()->height());
    // Some slack for font metrics, yet well above the starting height of 12, so a font that was
    // never refitted fails.
    EXPECT_GE(session->Presentation().CellHeight(), 18);
    // The fitted size is also written back to the profile, which the second half of the test
    // reads.
    EXPECT_EQ(bed.profile->ScreenFontHeight, session->Presentation().CellHeight());
    EXPECT_EQ(bed.profile->ScreenFontWidth, session->Presentation().CellWidth());

    // Far too small a window: the smallest cell and no further.
    view.resize(view.size() - view.viewport()->size() + QSize(100, 50));
    // 100 / 80 and 50 / 24 would give cells of 1 x 2; the fit stops at 4 wide and 6 high instead.
    EXPECT_EQ(bed.profile->ScreenFontHeight, 6);
    EXPECT_EQ(bed.profile->ScreenFontWidth, 4);
}

// ---- Keys ----

struct KeyCase
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::uint32_t keyboardOptions;
    // Of the press only; the result of the release isn't checked.
    bool accepted;
    // What was recorded after press and release together. An empty list with accepted true is a
    // swallowed key, and with accepted false a key passed on.
    QStringList input;
};

class ViewKeyTest : public CTermoraViewTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(ViewKeyTest, KeyReachesTheSessionsKeyPath)
{
    const KeyCase& c = GetParam();
    // Set before the session is made, so the session starts with the options of the case.
    bed.profile->KeyboardOptions = c.keyboardOptions;
    ShowRecording();
    const bool accepted = SendKey(QEvent::KeyPress, c.key, c.modifiers, c.text);
    // The release is part of every case because Print Screen acts on it; for other keys it shows
    // that the release adds nothing.
    SendKey(QEvent::KeyRelease, c.key, c.modifiers, c.text);
    EXPECT_EQ(accepted, c.accepted) << c.name;
    EXPECT_EQ(session->input, c.input) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewKeyTest,
    ::testing::Values(
        KeyCase {"unmapped key types", Qt::Key_A, Qt::NoModifier, "a", 0, true, {"a"}},
        KeyCase {"upper-case input", Qt::Key_A, Qt::NoModifier, "a", kbdopt::UpperCaseInput, true,
                 {"A"}},
        KeyCase {"upper-case input leaves digits", Qt::Key_1, Qt::NoModifier, "1",
                 kbdopt::UpperCaseInput, true, {"1"}},
        KeyCase {"mapped key runs its function, not its character", Qt::Key_P, Qt::NoModifier,
                 "p", 0, true, {QString::number(kViewKeyPf5)}},
        KeyCase {"tab is a terminal key", Qt::Key_Tab, Qt::NoModifier, "\t", 0, true, {"\t"}},
        KeyCase {"shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", 0, true, {}},
        KeyCase {"print screen acts on its release", Qt::Key_Print, Qt::NoModifier, "", 0, true,
                 {QString::number(kViewKeyEnter)}},
        KeyCase {"alt+f4 unmapped is swallowed", Qt::Key_F4, Qt::AltModifier, "", 0, true, {}},
        KeyCase {"alt+f5 mapped to nothing is swallowed", Qt::Key_F5, Qt::AltModifier, "", 0,
                 true, {}},
        KeyCase {"alt+x unmapped goes to the menus", Qt::Key_X, Qt::AltModifier, "x", 0, false,
                 {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        // Anything but a letter or digit becomes an underscore, so "alt+x unmapped" turns into
        // "alt_x_unmapped". Case names must still differ after this, as test names have to be
        // unique.
        for (QChar& c : name)
            if (!c.isLetterOrNumber())
                c = QLatin1Char('_');
        return name.toStdString();
    });

TEST_F(CTermoraViewTest, TypedKeysThroughQTestReachTheVtHost)
{
    Show(kFamilyVt220);
    session->PretendConnected();
    // Discards whatever was sent so far, so that the comparison below sees the typed bytes alone.
    session->TakeSent();
    // QTest sends a press and a release for each character and offers the keys to shortcuts first,
    // a step that SendKey leaves out.
    QTest::keyClicks(&view, QStringLiteral("ls -l"));
    EXPECT_EQ(session->TakeSent(), QByteArray("ls -l"));
}

// In a VT session the keys the map leaves alone send what xterm sends; Alt+F4 stays swallowed.
TEST_F(CTermoraViewTest, UnassignedKeysOfAVtSessionSendXtermSequences)
{
    Show(kFamilyVt220);
    session->PretendConnected();
    session->TakeSent();
    const struct
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool accepted;
        // The bytes expected at the host. The literal for Alt+b is split because b is a
        // hexadecimal digit and would be read as part of the \x1b escape. In the arrow sequences
        // the 5 stands for Ctrl, 1 + 4 in xterm's numbering.
        QByteArray sent;
    } cases[] = {
        {"Alt+b", Qt::Key_B, Qt::AltModifier, QStringLiteral("b"), true, "\x1b" "b"},
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, QString(), true, "\x1b[1;5D"},
        {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, QString(), true, "\x1b[1;5C"},
        {"Alt+F4 stays swallowed", Qt::Key_F4, Qt::AltModifier, QString(), true, ""},
    };
    // The cases share one session, so each has to empty the sent bytes with TakeSent before the
    // next begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendKey(QEvent::KeyPress, c.key, c.modifiers, c.text), c.accepted);
        SendKey(QEvent::KeyRelease, c.key, c.modifiers, c.text);
        EXPECT_EQ(session->TakeSent(), c.sent);
    }
}

TEST_F(CTermoraViewTest, ComposedCharactersAreTypedAndOnlyAsciiIsUpperCased)
{
    bed.profile->KeyboardOptions = kbdopt::UpperCaseInput;
    ShowRecording();
    QInputMethodEvent event;
    // Committed text arrives in one event without key codes, so it can't be looked up in the
    // keyboard map; each character is typed in turn.
    event.setCommitString(QStringLiteral("\u00E9a"));
    QCoreApplication::sendEvent(&view, &event);
    EXPECT_EQ(session->input, (QStringList {QStringLiteral("\u00E9"), QStringLiteral("A")}));
}

TEST_F(CTermoraViewTest, KeysWithoutSessionAreLeftAlone)
{
    EXPECT_FALSE(SendKey(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
}

// ---- Mouse ----

TEST_F(CTermoraViewTest, ClickThatGivesTheFocusDoesNotActOnTheScreen)
{
    ShowRecording();
    // Without margins, viewport pixels map directly to cells.
    SizeClient(0, 0);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The window stays active while the view loses the focus, so it is the first click that gives
    // the focus back.
    view.clearFocus();
    const int cw = session->Presentation().CellWidth();
    const int ch = session->Presentation().CellHeight();
    // One pixel inside the cell: with cells of 6 x 12 this is (19, 25), in column 3 of row 2.
    const QPoint cell(3 * cw + 1, 2 * ch + 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    ASSERT_TRUE(view.hasFocus());
    EXPECT_TRUE(session->input.isEmpty());
    // The same click again, now with the focus, acts once; its release adds no second entry.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_EQ(session->input,
              QStringList {QStringLiteral("mouse %1 at 3,2").arg(kViewMouseCursorTo)});
}

// ---- Drops and commands ----

TEST_F(CTermoraViewTest, DroppedFileStartsAnUploadOnlyFor3270)
{
    QTemporaryDir folder;
    // The file is never created, as only its path is used. The two dots are there to test how the
    // host name is made.
    const QString path = folder.filePath(QStringLiteral("pay.roll.txt"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const auto drop = [&] {
        // Qt expects a drag to enter a widget before it is dropped there, so the enter event goes
        // first.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &event);
    };

    Show(kFamilyVt220);
    // A marker value: if it is still there after the refused drop, the transfer settings were not
    // touched.
    bed.profile->FileTransferHostFile = QStringLiteral("KEPT");
    drop();
    EXPECT_EQ(view.alerts, std::vector<unsigned> {0});
    EXPECT_EQ(bed.profile->FileTransferHostFile, QStringLiteral("KEPT"));

    view.alerts.clear();
    ShowRecording();
    drop();
    EXPECT_TRUE(view.alerts.empty());
    // The folder is dropped and the dots become blanks, while the PC file keeps the full path.
    EXPECT_EQ(bed.profile->FileTransferHostFile, QStringLiteral("pay roll txt"));
    EXPECT_EQ(bed.profile->FileTransferPCFile, path);
    EXPECT_EQ(session->input, QStringList {QStringLiteral("transfer")});
}

// File Transfer while the session's transfer runs is refused with the exclamation alert, as its
// keys are: neither the transfer dialog nor the FTP client. Once it has ended the dialog comes.
TEST_F(CTermoraViewTest, FileTransferDuringATransferIsRefusedWithTheAlert)
{
    QTemporaryDir folder;
    Show(kFamily3278);
    TransferRequest request;
    request.pcFile = folder.filePath(QStringLiteral("get.bin"));
    request.hostFile = QStringLiteral("TEST DATA A");
    request.flags = transfer::Download | transfer::Quiet;
    ASSERT_EQ(session->StartTransfer(request), transfer::StartResult::Started);
    ASSERT_TRUE(session->Transfer().active);
    // Installed only after the transfer has started, because it replaces the family's file
    // transfer entry. From here on, "transfer" in the input means that the command got through.
    session->RecordInput(ViewKeyMap());
    view.alerts.clear();

    // The command counts as handled although it is refused, so it isn't passed on to anyone else.
    EXPECT_TRUE(view.onCommand(32808, platform::kCommandNotify, nullptr));
    EXPECT_EQ(view.alerts, std::vector<unsigned> {platform::MB_ICONEXCLAMATION});
    EXPECT_EQ(view.ftpStarts, 0);
    EXPECT_TRUE(session->input.isEmpty());

    // The same command is then repeated with nothing else changed, which shows that the running
    // transfer was the reason for the refusal.
    session->CancelTransfer();
    ASSERT_FALSE(session->Transfer().active);
    EXPECT_TRUE(view.onCommand(32808, platform::kCommandNotify, nullptr));
    EXPECT_EQ(session->input, QStringList {QStringLiteral("transfer")});
    EXPECT_EQ(view.ftpStarts, 0);
}

// Print Screen on a machine without a print queue (no CUPS server answers) tells the user why
// nothing printed, in the printer's failure text.
TEST_F(CTermoraViewTest, PrintScreenWithoutAPrinterSaysSo)
{
    const QByteArray server = qgetenv("CUPS_SERVER");
    // qgetenv returns an empty array both for an unset variable and for one set to nothing, so
    // this flag is needed to restore the right state.
    const bool hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    QTemporaryDir folder;
    // Points the printing client at a socket path in a new, empty folder, so the outcome doesn't
    // depend on the printers of the machine.
    qputenv("CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("no-cupsd.sock"))));
    // Has to exist before the command runs, so that the message is recorded and no real box waits
    // for an answer.
    testsupport::ScriptedMessageBoxes boxes;
    Show(kFamily3278);
    bed.profile->PrinterName.clear();
    const bool handled = view.onCommand(menuid::PrintDirect, platform::kCommandNotify, nullptr);
    // Restored before the first ASSERT, which could leave the test early and pass the changed
    // variable on to later tests.
    if (hadServer)
        qputenv("CUPS_SERVER", server);
    else
        qunsetenv("CUPS_SERVER");
    EXPECT_TRUE(handled);
    // An ASSERT, because the lines below index the first request.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("ERROR: Printing failed: printer not available"));
    // The mask keeps the icon bits of the style and ignores which buttons the box had.
    EXPECT_EQ(boxes.requests()[0].style & 0xF0u, unsigned(platform::MB_ICONEXCLAMATION));
}

TEST_F(CTermoraViewTest, KeyFunctionCommandsGoToTheFamilyByRange)
{
    // Without a session the answer is a definite false, not the empty result that the last line of
    // this test expects for a number outside the view's ranges.
    EXPECT_EQ(view.IsCommandEnabled(32913), false);
    ShowRecording();
    EXPECT_TRUE(view.onCommand(32913, platform::kCommandNotify, nullptr));
    // A character key is the base number plus the character code, and it arrives as the character
    // Q rather than as a function number.
    EXPECT_TRUE(view.onCommand(kFirstCharacterKey + 'Q', platform::kCommandNotify,
                               nullptr));
    EXPECT_FALSE(view.onCommand(57665, platform::kCommandNotify, nullptr));
    EXPECT_EQ(session->input, (QStringList {QStringLiteral("32913"), QStringLiteral("Q")}));

    EXPECT_EQ(view.IsCommandEnabled(32913), true);
    // Numbers can lie within the view's ranges and still be disabled, as this one and the next;
    // 34000 lies outside and gets no answer, which leaves the decision to others.
    EXPECT_EQ(view.IsCommandEnabled(33000), false);
    EXPECT_EQ(view.IsCommandEnabled(33100), false);
    EXPECT_EQ(view.IsCommandEnabled(34000), std::nullopt);
}

// ---- In the main frame ----

TEST(CTermoraViewInFrame, FrameShowsTheViewAndItsCaptionWithoutSession)
{
    frametest::FrameBed bed;
    bed.frame = std::make_unique<frametest::TestFrame>(*bed.store, QStringLiteral("4.0.8"));
    auto* view = dynamic_cast<CTermoraView*>(bed.frame->ViewWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(bed.frame->GetSessionView(), static_cast<SessionView*>(view));
    // A wrong title is set first, so the match below proves that painting the view without a
    // session put the caption back.
    bed.frame->setWindowTitle(QStringLiteral("something else"));
    view->viewport()->grab();
    EXPECT_EQ(bed.frame->windowTitle(), QStringLiteral("Termora 4.0.8"));
    // Keys go to the view once the frame is up.
    bed.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bed.frame.get()));
    EXPECT_TRUE(view->hasFocus());

    // A character-key command of the frame reaches the shown session's family, which sends it.
    const std::vector<CTermoraSession*> sessions = bed.OpenSessions(1);
    ASSERT_EQ(sessions.size(), std::size_t(1));
    auto* session = static_cast<frametest::MarkableSession*>(sessions[0]);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(view->GetActiveSession(), session);
    // The connection is made through the event loop, so the test pumps events until the session
    // reports it.
    ASSERT_TRUE(bed.PumpUntil(
        [&] { return session->GetConnectionState() == ConnectionState::Connected; }));
    // Drops anything sent while connecting, so that only the command's character is left to
    // compare.
    session->TakeSent();
    // Sent to the frame and not to the view, so it covers the whole route from frame to view to
    // session to host.
    EXPECT_TRUE(bed.frame->RunCommand(kFirstCharacterKey + 'A'));
    EXPECT_EQ(session->TakeSent(), QByteArray("A"));
}

} // namespace
