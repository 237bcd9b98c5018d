/*
 * Shows the frame's active session in a scroll area's viewport and keeps repainting, scroll bar,
 * font and window size in step with it. Areas marked for repainting gather in m_pendingRegion; the
 * pacer lets them be painted now or calls PaintPending later, and marks made while m_inPaint is
 * set go to m_deferredRegion instead. UpdateLayout either fits the font to the client area or
 * resizes the window to the screen. Scroll bar actions and commands travel the other way, to the
 * session's presentation and the handlers of its personality. The session is looked up when
 * needed, not kept, and may be null.
 */
#include "termora/shell/CTermoraView.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/TypeAheadRing.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace {

// The font fitting's loop normally ends within a few rounds; a face whose sizes keep answering
// with cells that alternate must not hang the window.
constexpr int kMaximumFitRounds = 64;

} // namespace

CTermoraView::CTermoraView(CMainFrame* frame, const QString& caption, QWidget* parent)
    : QAbstractScrollArea(parent), m_frame(frame), m_caption(caption),
      m_pacer([this] { PaintPending(); })
{
    setObjectName(QStringLiteral("TermoraView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Dead keys and compose sequences arrive as the input method's committed text.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // The client area is erased before each paint: a family without a paint of its own leaves
    // its cells blank rather than showing stale pixels.
    viewport()->setAutoFillBackground(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The bar stays visible even with nothing to scroll, so the viewport's width, which centring
    // is computed from, does not change when scroll-back appears.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setPageStep(1);
    // actionTriggered comes from the user's moves, not from setValue, so UpdateScrollBar can set
    // the bar without scrolling the session again through OnScrollAction.
    QObject::connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                     [this](int action) { OnScrollAction(action); });

    m_blinkTimer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_blinkTimer, &QTimer::timeout, this, [this] { OnBlinkTimer(); });
}

CTermoraView::~CTermoraView() = default;

CTermoraSession* CTermoraView::GetActiveSession() const
{
    return m_frame ? m_frame->GetActiveSession() : nullptr;
}

// Half of the room left over on each axis, negated. With 80 columns of 10 pixels in a client 1000
// wide, x is -(1000 - 800) / 2 = -100; a screen wider than the client gives 0, so its left edge
// stays in view.
QPoint CTermoraView::GetScreenOrigin() const
{
    const CTermoraSession* session = GetActiveSession();
    if (!session)
        return QPoint();
    const QSize client = viewport()->size();
    const ScreenPresentation& presentation = session->Presentation();
    const int screenWidth = session->Columns() * presentation.CellWidth();
    const int screenHeight =
        (session->Rows() + presentation.StatusLineRows()) * presentation.CellHeight();
    return QPoint(-std::max(0, (client.width() - screenWidth) / 2),
                  -std::max(0, (client.height() - screenHeight) / 2));
}

QString CTermoraView::GetClipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

// ---- SessionView ----

int CTermoraView::ScrollPosition() const
{
    return verticalScrollBar()->value();
}

void CTermoraView::SetScrollPosition(int row)
{
    verticalScrollBar()->setValue(row);
}

bool CTermoraView::HasFocus() const
{
    return hasFocus();
}

QRect CTermoraView::ClientRect() const
{
    return viewport()->rect();
}

QPoint CTermoraView::MapToGlobal(const QPoint& point) const
{
    return viewport()->mapToGlobal(point);
}

void CTermoraView::InvalidateRect(const QRect& rect)
{
    const QRect area = rect.intersected(viewport()->rect());
    if (area.isEmpty())
        return;
    if (m_inPaint) {
        m_deferredRegion += area;
        return;
    }
    m_pendingRegion += area;
    if (m_pacer.Request())
        viewport()->update(area);
}

void CTermoraView::InvalidateAll()
{
    if (m_inPaint) {
        m_deferredRegion = QRegion(viewport()->rect());
        return;
    }
    m_pendingRegion = QRegion(viewport()->rect());
    if (m_pacer.Request())
        viewport()->update();
}

// repaint() paints before it returns, unlike update(), which only queues. Visibility is tested
// first, so the pacer is not asked for a hidden view; when either test fails the region keeps
// waiting.
void CTermoraView::UpdateNow()
{
    if (m_inPaint || m_pendingRegion.isEmpty())
        return;
    if (viewport()->isVisible() && m_pacer.Request())
        viewport()->repaint(m_pendingRegion);
}

void CTermoraView::PaintPending()
{
    if (m_inPaint || m_pendingRegion.isEmpty() || !viewport()->isVisible())
        return;
    viewport()->repaint(m_pendingRegion);
}

// Moves the pixels already drawn and marks only the strip left open. For an area with top 0 and
// height 100, dy = -20 gives top 99 + 1 - 20 = 80 and height 20: the last 20 pixel rows, as
// bottom() is the last row inside.
void CTermoraView::ScrollWindow(int dy, const QRect& area)
{
    if (m_inPaint)
        return;
    viewport()->scroll(0, dy, area);
    // What moved in is repainted; the rest of the area keeps its pixels.
    const QRect uncovered = dy > 0 ? QRect(area.left(), area.top(), area.width(), dy)
                                   : QRect(area.left(), area.bottom() + 1 + dy, area.width(), -dy);
    m_pendingRegion += uncovered.intersected(viewport()->rect());
}

// ---- Layout ----

void CTermoraView::UpdateLayout()
{
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return;
    DestroyCursor();
    UpdateScrollBar();
    // The client area the window gives the view (panned or not), measured with the window's
    // layout up to date: a size the frame took a moment ago is not laid out yet.
    QWidget* top = window();
    if (top && top->layout())
        top->layout()->activate();
    const QSize client = m_frame ? m_frame->ViewClientSpace() : viewport()->size();

    const bool scaleFont = (session->Profile().FontOptions & fontopt::ScaleToWindow) != 0;
    // When FitFontToWindow returns false, as for a bitmap face, the resize below takes over, so
    // even a profile that scales the font can change the frame's size.
    if (scaleFont && FitFontToWindow(client.width(), client.height())) {
        if (m_frame)
            m_frame->UpdateSizeLimits();
        InvalidateAll();
    } else {
        const ScreenPresentation& presentation = session->Presentation();
        // The window changes by the difference between what the screen needs and what the client
        // has, so borders and bars need no counting. 80 columns of 10 need 800; a client of 700 in
        // a window 720 wide makes the window 820 wide.
        const QSize needed(session->Columns() * presentation.CellWidth(),
                           (session->Rows() + presentation.StatusLineRows())
                               * presentation.CellHeight());
        const QSize frameSize = top ? top->size() : QSize();
        // The frame may now grow to the new screen's size, and the view pans where it cannot.
        if (m_frame)
            m_frame->UpdateSizeLimits();
        const bool fullScreen = top && (top->isFullScreen() || (m_frame && m_frame->IsFullScreen()));
        if (needed != client && top && !top->isMaximized() && !fullScreen
            && !top->isMinimized())
            top->resize(FrameSizeFor(*top, frameSize + (needed - client)));
        InvalidateAll();
    }
    UpdateNow();
}

// The size excludes the title bar and borders, while the frame's position includes them, so the
// decoration is taken off the room available. With a work area 1920 wide from 0, a frame at x =
// 1000 and 10 pixels of borders, the width is held to 910.
QSize CTermoraView::FrameSizeFor(const QWidget& top, QSize size)
{
    // The window may not reach beyond the desktop's work area from where it stands.
    if (const QScreen* screen = top.screen()) {
        const QRect work = screen->availableGeometry();
        const QRect frame = top.frameGeometry();
        const QSize decoration = frame.size() - top.size();
        size.setWidth(std::min(size.width(),
                               work.right() + 1 - std::max(frame.left(), work.left())
                                   - decoration.width()));
        size.setHeight(std::min(size.height(),
                                work.bottom() + 1 - std::max(frame.top(), work.top())
                                    - decoration.height()));
    }
    // A window standing past the work area's edge leaves no room or a negative one; one pixel
    // keeps the size valid.
    return size.expandedTo(QSize(1, 1));
}

// Starts from the cell size the client would allow and corrects it by what the fonts really
// measure, each axis for itself. True can also mean that there was nothing to do: the profile does
// not scale, or the cells already match.
bool CTermoraView::FitFontToWindow(int width, int height)
{
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return false;
    CTermoraSessionProfile& profile = session->Profile();
    if ((profile.FontOptions & fontopt::ScaleToWindow) == 0) {
        UpdateScrollBar();
        return true;
    }
    const int rows = std::max(1, session->Rows() + session->Presentation().StatusLineRows());
    const int columns = std::max(1, session->Columns());
    int targetHeight = height / rows;
    int targetWidth = width / columns;
    if (targetHeight == session->Presentation().CellHeight()
        && targetWidth == session->Presentation().CellWidth())
        return true;

    // Only a scalable face can be made at any cell size; the sizes of a bitmap face are not
    // listed by the session, so its font stays and the frame is resized instead.
    if (!session->Presentation().Fonts().Scalable())
        return false;

    for (int round = 0; round < kMaximumFitRounds; ++round) {
        if (targetHeight == session->Presentation().CellHeight()
            && targetWidth == session->Presentation().CellWidth())
            break;
        targetHeight = std::max(targetHeight, kMinimumFitHeight);
        targetWidth = std::max(targetWidth, kMinimumFitWidth);
        // The cells may differ from the size asked for, so each round builds the fonts and
        // measures. For 25 rows in 500 pixels the target is 20; if cells come out 21 high, 525 is
        // too tall and 19 is tried; cells of 19 need 475, become the target, and the next round's
        // test ends the loop.
        session->Presentation().CreateFonts(targetHeight, targetWidth, viewport());
        bool smallest = false;
        if (rows * session->Presentation().CellHeight() > height) {
            if (targetHeight <= kMinimumFitHeight) {
                targetHeight = kMinimumFitHeight;
                smallest = true;
            } else {
                --targetHeight;
            }
        } else {
            targetHeight = session->Presentation().CellHeight();
        }
        if (columns * session->Presentation().CellWidth() > width) {
            if (targetWidth <= kMinimumFitWidth) {
                targetWidth = kMinimumFitWidth;
                smallest = true;
            } else {
                --targetWidth;
            }
        } else {
            targetWidth = session->Presentation().CellWidth();
        }
        // Where the screen is still too big at the smallest size, no further step can help on that
        // axis, so the fitting ends although the screen overhangs the client.
        if (smallest)
            break;
    }
    profile.ScreenFontHeight = std::int16_t(targetHeight);
    profile.ScreenFontWidth = std::int16_t(targetWidth);
    UpdateScrollBar();
    return true;
}

void CTermoraView::UpdateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const CTermoraSession* session = GetActiveSession();
    int maximum = 0;
    int position = 0;
    if (session && session->Presentation().VirtualRows() > session->Rows()) {
        // The bar has the live screen at its maximum, while ScrollBackPosition counts back from
        // there. 500 virtual rows with 24 shown give a maximum of 476; 100 rows back puts the bar
        // at 376.
        maximum = session->Presentation().VirtualRows() - session->Rows();
        position = maximum - session->Presentation().ScrollBackPosition();
    }
    bar->setPageStep(1);
    // The range comes before the value, which Qt clamps to the range in force.
    bar->setRange(0, maximum);
    bar->setValue(position);
    bar->setEnabled(maximum > 0);
}

void CTermoraView::OnScrollAction(int action)
{
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return;
    const QScrollBar* bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        session->Presentation().Scroll(ScrollLineUp, 0);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        session->Presentation().Scroll(ScrollLineDown, 0);
        break;
    case QAbstractSlider::SliderPageStepSub:
        session->Presentation().Scroll(ScrollPageUp, 0);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        session->Presentation().Scroll(ScrollPageDown, 0);
        break;
    case QAbstractSlider::SliderToMinimum:
        session->Presentation().Scroll(ScrollTop, 0);
        break;
    case QAbstractSlider::SliderToMaximum:
        session->Presentation().Scroll(ScrollBottom, 0);
        break;
    case QAbstractSlider::SliderMove:
        // While actionTriggered is handled, value() is still the old one; sliderPosition() is
        // already where the thumb was dragged.
        session->Presentation().Scroll(ScrollThumbTrack, bar->sliderPosition());
        break;
    default:
        break;
    }
}

// ---- Commands and messages ----

std::optional<bool> CTermoraView::IsCommandEnabled(std::uint32_t id) const
{
    const CTermoraSession* session = GetActiveSession();
    const TerminalFamily family = session ? session->CurrentFamily() : 0;
    if (id >= kFirstKeyFunction3270 && id <= kLastKeyFunction3270)
        return session && IsFamilyIn3270Group(family);
    if (id >= kFirstKeyFunction5250 && id <= kLastKeyFunction5250)
        return session && IsFamilyIn5250Group(family);
    if (id >= kFirstKeyFunctionVt && id <= kLastKeyFunctionVt)
        return session && IsCharacterFamily(family);
    return std::nullopt;
}

bool CTermoraView::onCommand(std::uint32_t id, int code, void* /*extra*/)
{
    if (code != platform::kCommandNotify)
        return false;
    if (RunViewCommand(id))
        return true;
    CTermoraSession* session = GetActiveSession();
    // One range takes in the key functions of all three groups, relying on the 3270 ids being
    // first and the VT ids last. The command counts as handled even with no session or no
    // KeyFunction handler.
    if (id >= kFirstKeyFunction3270 && id <= kLastKeyFunctionVt) {
        if (session && session->Personality().KeyFunction)
            session->Personality().KeyFunction(*session, int(id));
        return true;
    }
    if (id >= kFirstCharacterKey && id <= kLastCharacterKey) {
        // The character is the id's distance from the first one: an id 65 above kFirstCharacterKey
        // sends 'A'.
        if (session && session->Personality().Character)
            session->Personality().Character(*session, char16_t(id - kFirstCharacterKey));
        return true;
    }
    return false;
}

std::intptr_t CTermoraView::onMessage(std::uint32_t msg, std::uintptr_t wParam,
                                      std::intptr_t lParam)
{
    switch (msg) {
    case WM_REPLAY_TYPEAHEAD:
        if (m_frame && wParam >= 1 && wParam <= 99) {
            if (CTermoraSession* session = m_frame->Slots().At(int(wParam)))
                session->Keys().ReplayTypeAhead();
        }
        return 0;
    case WM_VIEW_RELAYOUT:
        UpdateLayout();
        return 0;
    default:
        return platform::MessageWindow::onMessage(msg, wParam, lParam);
    }
}
