// ScreenPresentation against a fake port, without a session: a screen buffer painted into an
// image with its status row, the status text and panes from the port's facts, Undo through the
// port, scroll-back moving the selection.
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/presentation/ScreenUndo.h"
#include "termora/engine/presentation/ScrollCode.h"

#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/model/CTermoraColorScheme.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

constexpr QRgb kPresentNavy = 0xFF000080;
constexpr QRgb kPresentRed = 0xFFFF0000;
constexpr QRgb kPresentGreen = 0xFF00FF00;
constexpr QRgb kPresentWhite = 0xFFFFFFFF;

// The session as the presentation sees it: a 12 x 3 screen of blanks, a family whose Paint slot
// draws each cell's blank in the colour `backgrounds` gives it (green by default), the frame and
// the view of the test bed.
class PresentationFakePort : public PresentationPort
{
public:
    PresentationFakePort(CTermoraSessionProfile& profile, SessionFrame* frame, SessionView* view)
        : profile(profile), frame(frame), view(view)
    {
        cells.resize(std::size_t(rows * columns));
    }

    int ScreenRows() const override { return rows; }
    int ScreenColumns() const override { return columns; }
    int ScreenCellCount() const override { return rows * columns; }
    std::vector<ScreenCell>& CellBuffer() override { return cells; }
    int Cursor() const override { return cursor; }
    void StoreCursor(int address) override { cursor = address; }
    bool CellsChanged() const override { return changed; }
    void SetCellsChanged(bool value) override { changed = value; }
    QRect SelectionCells() const override { return selection; }
    void SelectionScrolled(int lines) override { selection.translate(0, lines); }
    int SessionAnsiCodePage() const override { return ansiCodePage; }
    void SetSessionAnsiCodePage(int codePage) override { ansiCodePage = codePage; }
    CTermoraSessionProfile& SessionProfile() override { return profile; }
    void SaveProfile() override { ++profileSaves; }
    ProfileFont DefaultScreenFont(int& points) const override
    {
        points = 10;
        ProfileFont font;
        font.faceName = ScreenFonts::SystemFixedFace();
        return font;
    }
    const CTermoraColorScheme* ColourScheme() const override { return &scheme; }
    SessionView* View() const override { return view; }
    SessionFrame* Frame() const override { return frame; }
    bool Shown() const override { return shown; }
    void BringToFront(bool) override {}
    void FlagUnseenUpdate() override {}
    QString CurrentStatusMessage() const override { return QString(); }
    QString DefaultStatusMessage() const override { return QStringLiteral("Ready"); }
    void NotifyLocalUpdate() override {}
    void NotifyCursorMoved() override {}
    void PaintCells(ScreenRenderer& renderer) override
    {
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const auto found = backgrounds.find({column, row});
                renderer.DrawCellRun(column, row, u' ', kPresentWhite,
                                     found == backgrounds.end() ? kPresentGreen : found->second, 0);
            }
    }
    bool DoubleWidthCell(int) override { return false; }
    bool DoubleHeightCell(int) override { return false; }
    int DoubleByteCellKind(int) override { return 0; }
    bool HostHidCursor() const override { return false; }
    StatusFacts Status() override { return facts; }
    LockFacts KeyboardLock() const override { return lock; }
    void HostAwaited() override { ++hostAwaited; }

    CTermoraSessionProfile& profile;
    SessionFrame* frame;
    SessionView* view;
    int rows = 3;
    int columns = 12;
    std::vector<ScreenCell> cells;
    int cursor = 0;
    bool changed = false;
    QRect selection;
    int ansiCodePage = 1252;
    bool shown = true;
    int profileSaves = 0;
    CTermoraColorScheme scheme {QStringLiteral("Test"), kFamily3278};
    std::map<std::pair<int, int>, QRgb> backgrounds;
    StatusFacts facts;
    LockFacts lock;
    int hostAwaited = 0;
};

class ScreenPresentationTest : public ::testing::Test
{
protected:
    ScreenPresentationTest()
    {
        bed.profile->ScreenFont.faceName = ScreenFonts::SystemFixedFace();
        bed.profile->DisplayOptions = 0;
        bed.profile->EditOptions = 0;
    }

    sessiontest::SessionBed bed;
    PresentationFakePort port {*bed.profile, &bed.frame, &bed.view};
    ScreenPresentation presentation {port};
};

TEST_F(ScreenPresentationTest, APaintDrawsTheScreenBufferAndTheStatusRowIntoTheImage)
{
    // The status row's colours (scheme pair 1): white on navy.
    port.scheme.SetColor(2 * screencolour::StatusLine, 0xFFFFFF);
    port.scheme.SetColor(2 * screencolour::StatusLine + 1, 0x800000);
    presentation.CreateFonts(-14, 0, nullptr);
    const int cw = presentation.CellWidth();
    const int ch = presentation.CellHeight();
    ASSERT_GT(cw, 1);
    presentation.SetStatusRowShown(true);
    port.backgrounds[{2, 1}] = kPresentRed;
    port.cursor = 13;
    port.changed = true;

    QImage image(12 * cw, 4 * ch + 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        QtScreenPainter screen(painter, presentation.Fonts());
        presentation.Paint(screen, false);
    }
    const auto middle = [&](int column, int row) {
        return image.pixel(column * cw + cw / 2, row * ch + ch / 2);
    };
    EXPECT_EQ(middle(2, 1), kPresentRed);
    EXPECT_EQ(middle(0, 0), kPresentGreen);
    EXPECT_EQ(middle(11, 2), kPresentGreen);
    // Column 5 of the status text is blank: the row's background.
    EXPECT_EQ(image.pixel(5 * cw + cw / 2, 3 * ch + 1 + ch / 2), kPresentNavy);
    // The caret is put back at the cursor, the screen-changed flag cleared, and the frame's message
    // line shows the default text.
    EXPECT_TRUE(bed.view.caret);
    EXPECT_EQ(bed.view.caretRect, QRect(1 * cw, 1 * ch, cw, ch));
    EXPECT_FALSE(port.changed);
    ASSERT_FALSE(bed.frame.messages.isEmpty());
    EXPECT_EQ(bed.frame.messages.last(), QStringLiteral("Ready"));
}

TEST_F(ScreenPresentationTest, TheStatusTextAndPanesShowThePortsFacts)
{
    using Kind = PresentationPort::LockFacts::Kind;
    struct Case {
        const char* what;
        bool tls;
        bool ssh;
        Kind lockKind;
        KeyboardLockReason reason;
        const char* start;
        const char* indicator;
        SessionFrame::StatusIcon secureIcon;
        const char* secureTip;
        int awaited;
    };
    const Case cases[] = {
        {"plain, unlocked", false, false, Kind::Record, KeyboardLockReason::NotLocked, "TA@", "",
         SessionFrame::StatusIcon::None, "", 0},
        {"TLS, waiting for PF5", true, false, Kind::Record, KeyboardLockReason::WaitingForHost,
         "SA@", "X PF5", SessionFrame::StatusIcon::Secure, "AES256", 1},
        {"SSH, numeric field", false, true, Kind::Record, KeyboardLockReason::NumericField, "SA@",
         "X NUM", SessionFrame::StatusIcon::Secure, "", 0},
        {"TLS and SSH: the cipher shows", true, true, Kind::Record,
         KeyboardLockReason::SystemLock, "SA@", "X SYSTEM", SessionFrame::StatusIcon::Secure,
         "AES256", 1},
        {"a character host's lock", false, false, Kind::Character,
         KeyboardLockReason::NotLocked, "TA@", "X SYSTEM", SessionFrame::StatusIcon::None, "", 0},
        {"no family", false, false, Kind::None, KeyboardLockReason::WaitingForHost, "TA@", "",
         SessionFrame::StatusIcon::None, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port.facts = {};
        port.facts.tls = c.tls;
        port.facts.cipher = c.tls ? QStringLiteral("AES256") : QString();
        port.facts.ssh = c.ssh;
        port.facts.sessionNumber = 3;
        port.facts.sessionName = QStringLiteral("Host");
        port.lock = {};
        port.lock.kind = c.lockKind;
        port.lock.characterLocked = c.lockKind == Kind::Character;
        port.lock.reason = c.reason;
        port.lock.aid = 0xF5;
        port.lock.family = kFamily3278;
        port.hostAwaited = 0;
        presentation.BuildStatusText();
        presentation.UpdateStatusPanes();
        const QString& line = presentation.StatusLine();
        EXPECT_EQ(line.left(3), QString::fromUtf8(c.start));
        EXPECT_EQ(line.mid(8, 11).trimmed(), QString::fromUtf8(c.indicator));
        EXPECT_EQ(line.mid(20, 6), QStringLiteral("3:Host"));
        EXPECT_EQ(bed.frame.paneIcons[1].first, c.secureIcon);
        EXPECT_EQ(bed.frame.paneIcons[1].second, QString::fromUtf8(c.secureTip));
        // The text was built once: a host awaited counts once.
        EXPECT_EQ(port.hostAwaited, c.awaited);
    }
}

TEST_F(ScreenPresentationTest, UndoRestoresASnapshotThatCoversTheScreenWithTheCursorInIt)
{
    ScreenUndo undo(presentation.History(), port);
    struct Case {
        const char* what;
        int rowsAfter;
        int savedCursor;
        int cursorAfterUndo;
    };
    const Case cases[] = {
        {"same screen", 3, 20, 20},
        {"the screen grew", 4, 20, 20},
        {"the screen shrank past the cursor", 1, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port.rows = 3;
        port.cells.assign(36, ScreenCell {});
        port.cells[5].character = 'A';
        port.cursor = c.savedCursor;
        presentation.ClearScreenHistory();
        presentation.SaveScreenHistory();
        EXPECT_FALSE(presentation.ScreenHistoryEmpty());
        port.cells[5].character = 'B';
        port.rows = c.rowsAfter;
        port.cells.resize(std::size_t(port.rows * port.columns));
        port.cursor = 1;
        port.changed = false;
        bed.view.immediateUpdates = 0;

        ASSERT_TRUE(undo.Undo());
        EXPECT_EQ(port.cells[5].character, 'A');
        EXPECT_GE(int(port.cells.size()), port.rows * port.columns);
        EXPECT_EQ(port.cursor, c.cursorAfterUndo);
        EXPECT_TRUE(port.changed);
        EXPECT_EQ(bed.view.immediateUpdates, 1);
        EXPECT_FALSE(undo.Undo()) << "nothing older";
        ASSERT_TRUE(undo.Redo());
        EXPECT_EQ(port.cells[5].character, 'B');
    }
}

TEST_F(ScreenPresentationTest, ScrollBackMovesTheSelectionWithTheTextAndStopsAtTheHistory)
{
    presentation.SetCellSize(8, 16);
    presentation.HistoryChanged(3 + 10, 0);
    port.selection = QRect(1, 1, 2, 1);
    presentation.Scroll(ScrollLineUp, 0);
    EXPECT_EQ(presentation.ScrollBackPosition(), 1);
    EXPECT_EQ(port.selection, QRect(1, 2, 2, 1));
    presentation.Scroll(ScrollTop, 0);
    EXPECT_EQ(presentation.ScrollBackPosition(), 10);
    EXPECT_EQ(port.selection, QRect(1, 11, 2, 1));
    EXPECT_EQ(bed.view.scrollPosition, 0);
    presentation.Scroll(ScrollPageUp, 0);
    EXPECT_EQ(presentation.ScrollBackPosition(), 10);
    presentation.Scroll(ScrollBottom, 0);
    EXPECT_EQ(presentation.ScrollBackPosition(), 0);
    EXPECT_EQ(port.selection, QRect(1, 1, 2, 1));
    EXPECT_EQ(bed.view.scrollPosition, 10);
}

} // namespace
