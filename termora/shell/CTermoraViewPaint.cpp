// The view's paint: the session's cells through the screen painter, the margins around the
// centred screen, the caption without a session, and the caret.

#include "termora/shell/CTermoraView.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/OwnerDraw.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

namespace {

// The gradient's colour at the top (blue) and the caption's.
const QColor kViewGradientColour(0, 0, 255);
const QString kViewCaptionText = QStringLiteral("Termora");
// The caption's shadow lies this far down and right.
constexpr int kCaptionShadowOffset = 4;
// The status-bar panes cleared while no session is open.
constexpr int kFirstClearedPane = 1;
constexpr int kLastClearedPane = 7;

// The caret's bits: blinking shape, cross-hair lines.
constexpr int kCaretBlinks = 0x10;
constexpr int kCaretCrossHair = 0x20000;

bool IsPrinterFamily(TerminalFamily family)
{
    return family == kFamily3287 || family == kFamily5250Printer;
}

} // namespace

void CTermoraView::paintEvent(QPaintEvent* event)
{
    m_pendingRegion -= event->region();
    m_pacer.Painted();
    QPainter painter(viewport());
    CTermoraSession* session = GetActiveSession();
    if (!session) {
        PaintNoSession(painter);
        return;
    }

    // What the session asks to repaint while it paints, and where the caret was drawn before.
    m_deferredRegion = QRegion();
    const bool caretWasVisible = CaretVisible();
    const QRegion caretBefore = caretWasVisible ? CaretRegion() : QRegion();

    m_inPaint = true;
    painter.setClipRegion(event->region());
    QtScreenPainter screen(painter, session->Presentation().Fonts(), GetScreenOrigin());
    session->Presentation().Paint(screen, false);
    PaintMargins(painter, *session);

    const bool caretVisible = CaretVisible();
    const QRegion caretAfter = caretVisible ? CaretRegion() : QRegion();
    if (caretBefore != caretAfter)
        m_deferredRegion += caretBefore + caretAfter;
    if (m_caretHideCount > 0)
        m_blinkTimer.stop();
    if (caretVisible)
        DrawCaret(screen, *session);
    m_inPaint = false;

    // Pixels the paint did not cover but that changed meanwhile (the caret's old place, say) are
    // repainted next.
    const QRegion rest = m_deferredRegion - event->region();
    m_deferredRegion = QRegion();
    if (!rest.isEmpty()) {
        m_pendingRegion += rest;
        viewport()->update(rest);
    }
}

void CTermoraView::PaintNoSession(QPainter& painter)
{
    m_rectTools.clear();
    const QRect client = viewport()->rect();
    ownerdraw::FillGradient(painter, kViewGradientColour, client);
    // The caption's box ends on a whole number of sixths of its height.
    const QRect box(client.left(), client.top(), client.width(), client.height() / 6 * 6);
    ownerdraw::DrawBigCaption(painter, box.translated(kCaptionShadowOffset, kCaptionShadowOffset),
                              kViewCaptionText, QColor(0, 0, 0));
    ownerdraw::DrawBigCaption(painter, box, kViewCaptionText, QColor(255, 255, 255));

    if (m_frame) {
        m_frame->setWindowTitle(m_caption);
        m_frame->SetMessageText(QStringLiteral(" "));
        for (int pane = kFirstClearedPane; pane <= kLastClearedPane; ++pane) {
            m_frame->SetStatusIcon(pane, SessionFrame::StatusIcon::None, QString());
            m_frame->SetStatusPaneText(pane, QString());
        }
    }
}

void CTermoraView::PaintMargins(QPainter& painter, CTermoraSession& session)
{
    const QRect client = viewport()->rect();
    const QRect screenArea(-GetScreenOrigin(),
                           QSize(session.Columns() * session.Presentation().CellWidth(),
                                 (session.Rows() + session.Presentation().StatusLineRows())
                                     * session.Presentation().CellHeight()));
    if (screenArea.width() >= client.width() && screenArea.height() >= client.height())
        return;
    const bool solid = (session.Profile().DisplayOptions & dispopt::SolidFrame) != 0
        || (m_frame && m_frame->isFullScreen());
    if (solid) {
        const QColor background =
            QColor::fromRgb(session.Presentation().Renderer().Colour(0).background);
        for (const QRect& band : QRegion(client) - QRegion(screenArea))
            painter.fillRect(band, background);
    } else {
        ownerdraw::FillGradient(painter, kViewGradientColour, client, &screenArea);
    }
}

// ---- The caret ----

bool CTermoraView::CaretVisible() const
{
    return m_caretHideCount == 0 && ((m_caretShape & kCaretBlinks) == 0 || m_blinkOn);
}

QRegion CTermoraView::CaretRegion() const
{
    const QPoint origin = GetScreenOrigin();
    QRegion region(m_caretRect.translated(-origin));
    const CTermoraSession* session = GetActiveSession();
    if ((m_caretShape & kCaretCrossHair) && session) {
        for (const QRect& line : CrossHairLines(*session))
            region += line.translated(-origin);
    }
    return region;
}

std::vector<QRect> CTermoraView::CrossHairLines(const CTermoraSession& session) const
{
    std::vector<QRect> lines;
    const std::uint32_t options = session.Profile().DisplayOptions;
    // A vertical line just left of the caret down the screen rows, a horizontal one on the pixel
    // row just below it across the screen.
    if ((options & dispopt::CrossHairHorizontal) == 0)
        lines.emplace_back(m_caretRect.left() - 1, 0, 1,
                           session.Rows() * session.Presentation().CellHeight());
    if ((options & dispopt::CrossHairVertical) == 0)
        lines.emplace_back(0, m_caretRect.bottom() + 1,
                           session.Columns() * session.Presentation().CellWidth(), 1);
    return lines;
}

void CTermoraView::DrawCaret(ScreenPainter& screen, const CTermoraSession& session)
{
    screen.InvertRect(m_caretRect);
    if (m_caretShape & kCaretCrossHair) {
        for (const QRect& line : CrossHairLines(session))
            screen.InvertRect(line);
    }
}

bool CTermoraView::DestroyCursor()
{
    if (m_caretHideCount > 0)
        return false;
    const QRegion shown = CaretVisible() ? CaretRegion() : QRegion();
    ++m_caretHideCount;
    // Inside a paint the paint itself settles what the caret's pixels need.
    if (!m_inPaint) {
        m_blinkTimer.stop();
        for (const QRect& rect : shown)
            InvalidateRect(rect);
    }
    return true;
}

void CTermoraView::PlaceCursor(int /*address*/, const QRect& rect, int shape)
{
    if (m_caretHideCount <= 0)
        return;
    const CTermoraSession* session = GetActiveSession();
    if (!session || !hasFocus() || IsPrinterFamily(session->CurrentFamily()))
        return;
    const bool samePlace = rect == m_caretRect && shape == m_caretShape;
    m_caretRect = rect;
    m_caretShape = shape;
    --m_caretHideCount;
    if (shape & kCaretBlinks) {
        // A paint puts the caret back where it was: the blink goes on undisturbed.
        if (!(m_inPaint && samePlace && m_blinkTimer.isActive())) {
            m_blinkOn = true;
            const int flash = QApplication::cursorFlashTime();
            if (flash > 0)
                m_blinkTimer.start(flash / 2);
            else
                m_blinkTimer.stop();
        }
    } else {
        m_blinkTimer.stop();
        m_blinkOn = true;
    }
    if (!m_inPaint) {
        for (const QRect& area : CaretRegion())
            InvalidateRect(area);
    }
}

void CTermoraView::OnBlinkTimer()
{
    if (m_caretHideCount > 0 || (m_caretShape & kCaretBlinks) == 0) {
        m_blinkTimer.stop();
        return;
    }
    m_blinkOn = !m_blinkOn;
    for (const QRect& area : CaretRegion())
        InvalidateRect(area);
}
