// Screen presentation: the paint and the print-screen pass, the renderer's settings and the
// session's colours, the screen fonts, the notifications after an update, the screen history
// (presentation/ScreenUndo undoes and redoes), alerts and the alternate host code page.
//
// Drawing model: the view paints from the cell buffer inside its paint event through Paint; code
// that changes cells outside a paint marks the screen changed and invalidates the view, and never
// draws by itself.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/presentation/PresentationState.h"
#include "termora/engine/screen/FontCodePages.h"

#include "common/CTermoraCodePage.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionObserver.h"
#include "termora/engine/SessionView.h"
#include "termora/model/CTermoraColorScheme.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QPaintDevice>

// ---- The paint ----

void CTermoraSession::Paint(ScreenPainter& painter, bool printing)
{
    // Every pass starts from fresh settings, since the cell size, options, colours and selection
    // may have changed since the last one. In a print pass this also picks up the printer's cell
    // size that PrintScreenOn has just set.
    UpdateRendererSettings();
    m_look->renderer.BeginPass(painter, printing);
    const bool rubberBand =
        m_selectionModel.Shown() && (EditOptions() & editopt::RubberBandSelection) != 0;

    if (printing) {
        m_parts->printScreens.BeginPass(painter);
        m_look->renderer.SetBlinkPass(false);
        // ResetDirtyRect at the end of this pass clears the flag again, which is why PrintScreenOn
        // sets it once more after printing.
        m_screenChanged = true;
        if (m_personality.Paint)
            m_personality.Paint(*this, m_look->renderer);
        // Text still gathered in the run has to be drawn before the selection, or it would land on
        // top of the rubber band.
        m_look->renderer.FlushTextRun();
        if (rubberBand)
            m_look->renderer.DrawSelection();
        if (m_profile->PrintOptions & printopt::PrintStatusLine) {
            // The print pass does not go through DrawStatusLine, so the status text is built here
            // before its row is drawn.
            BuildStatusText();
            m_look->renderer.DrawStatusRow(m_look->statusLine);
        }
        m_parts->printScreens.EndPass(painter);
    } else {
        // The caret is taken away while the cells under it are painted; UpdateCursor below deals
        // with it again once they are done.
        if (m_view)
            m_view->DestroyCursor();
        const ScreenPainter::Font previous = painter.SelectedFont();
        painter.SelectFont(ScreenPainter::Font::Normal);
        // A paint of the whole screen sees every blinking cell there is: blink passes stop when
        // none is left.
        const QRect wholeScreen(0, 0, m_columns, m_rows);
        // A blink pass that has to paint more than the blinking cells (the screen changed since
        // the blink tick) paints everything it covers.
        if (m_look->renderer.InBlinkPass() && !(painter.ClipRegion() - m_look->renderer.BlinkRegion()).isEmpty())
            m_look->renderer.SetBlinkPass(false);
        // This test comes after the one above, because a blink pass widened there counts as an
        // ordinary paint. On an 80 by 24 screen a dirty rectangle of 80 by 23 cells is not enough:
        // a blinking cell may remain in the last row, so the mark is kept.
        if (!m_look->renderer.InBlinkPass() && m_look->renderer.DirtyRect().contains(wholeScreen))
            m_look->renderer.ClearBlinkingPresent();
        if (m_personality.Paint)
            m_personality.Paint(*this, m_look->renderer);
        m_look->renderer.FlushTextRun();
        if (rubberBand)
            m_look->renderer.DrawSelection();
        UpdateCursor();
        DrawStatusLine();
        painter.SelectFont(previous);
        m_look->renderer.SetBlinkPass(false);
    }
    m_look->renderer.EndPass();

    // From here on m_screenChanged stands only for changes made after this paint. ScreenChanged
    // relies on that to tell an update of cells from a mere cursor move.
    ResetDirtyRect();
    if (m_shown && m_frame && m_statusText.isEmpty())
        m_frame->SetMessageText(m_defaultStatus);
}

void CTermoraSession::UpdateRendererSettings()
{
    const CTermoraSessionProfile& p = *m_profile;
    ScreenRenderer::Settings& settings = m_look->renderer.GetSettings();
    settings.columns = m_columns;
    settings.rows = m_rows;
    // printCell holds a size only while PrintScreenOn paints a page. That method empties it and
    // calls this one again, which brings the screen's cell size back into the renderer.
    const bool printing = !m_look->printCell.isEmpty();
    settings.cellWidth = printing ? m_look->printCell.width() : m_look->cellWidth;
    settings.cellHeight = printing ? m_look->printCell.height() : m_look->cellHeight;
    settings.boldScreenFont = m_look->fonts.Bold();
    settings.displayOptions = p.DisplayOptions;
    settings.editOptions = p.EditOptions;
    settings.printOptions = p.PrintOptions;
    settings.terminalOptions = p.TerminalOptions;
    settings.printerTextColour = screencolour::FromColourWord(p.PrinterFontColor);
    settings.colours = SessionColourTable();
    const QRect selection = m_selectionModel.Cells();
    // An empty selection is handed over as no selection at all, not as a rectangle without cells.
    m_look->renderer.SetSelection(selection.isEmpty() ? std::nullopt : std::optional<QRect>(selection));
}

ColourTable CTermoraSession::SessionColourTable() const
{
    ColourTable table;
    if (!m_colorScheme)
        return table;
    // Colours are stored in pairs, so entry 3 takes colours 6 and 7. The division drops an odd
    // colour at the end: 33 colours give 16 entries. Without a scheme the table stays empty.
    const int entries = m_colorScheme->GetColorCount() / 2;
    table.reserve(std::size_t(entries));
    for (int entry = 0; entry < entries; ++entry)
        table.push_back({screencolour::FromColourWord(m_colorScheme->GetColor(2 * entry)),
                         screencolour::FromColourWord(m_colorScheme->GetColor(2 * entry + 1))});
    return table;
}

void CTermoraSession::ResetDirtyRect()
{
    m_look->renderer.ResetDirtyRect();
    m_screenChanged = false;
}

void CTermoraSession::InvalidateSelection(bool updateNow)
{
    if (!m_selectionModel.Shown())
        return;
    RepaintCells(m_selectionModel.Cells());
    if (updateNow && m_shown && m_view)
        m_view->UpdateNow();
}

void CTermoraSession::RepaintCells(const QRect& cells)
{
    // The mark is set even when the session is hidden or has no view, so the change is not lost
    // for the next ScreenChanged or paint.
    m_screenChanged = true;
    if (!m_shown || !m_view || cells.isEmpty())
        return;
    // Cells become view pixels by multiplying with the cell size and taking off the origin. With
    // cells of 8 by 16 and an origin of (20, 0), the five cells from column 10 in row 2 become the
    // rectangle at (60, 32), 40 wide and 16 high.
    const QPoint origin = m_view->ScreenOrigin();
    m_view->InvalidateRect(QRect(cells.left() * m_look->cellWidth - origin.x(),
                                 cells.top() * m_look->cellHeight - origin.y(),
                                 cells.width() * m_look->cellWidth, cells.height() * m_look->cellHeight));
}

// ---- Fonts ----

void CTermoraSession::CreateFonts(int height, int width, const QPaintDevice* device)
{
    CTermoraSessionProfile& p = *m_profile;
    // A face that is not installed is replaced in the profile itself, along with its size, before
    // the size is read below. The profile counts as modified from then on.
    if (!ScreenFonts::FaceInstalled(p.ScreenFont.faceName)) {
        int points = 10;
        p.ScreenFont = m_store.DefaultScreenFont(points);
        p.ScreenFontHeight = std::int16_t(points);
        p.ScreenFontWidth = 0;
        p.Modified = true;
    }
    // Height 0 asks for the profile's own size; the width passed with it is ignored.
    if (height == 0) {
        height = p.ScreenFontHeight;
        width = p.ScreenFontWidth;
    }

    ScreenFonts::Request request;
    request.face = p.ScreenFont.faceName;
    request.weight = p.ScreenFont.weight;
    // A width gives the cell in pixels, a negative height the character height in pixels; a
    // positive height alone is the size in points.
    if (width > 0) {
        request.height = height;
        request.width = width;
    } else if (height < 0) {
        request.height = height;
    } else {
        // Height 12 without a width asks for 12 points, -16 for characters 16 pixels high, and 16
        // with width 8 for a cell of 8 by 16 pixels. A height still 0 here means the profile has
        // none either, and 10 points are used.
        request.points = height > 0 ? height : 10;
    }
    if (device)
        request.dpiY = device->logicalDpiY();
    int defaultPoints = 10;
    request.fallbackFace = m_store.DefaultScreenFont(defaultPoints).faceName;

    const ScreenFonts::Result result = m_look->fonts.Create(request, device);
    // The profile takes the face that was really created, which need not be the default font's
    // own, so that name is written over the default's.
    if (result.fellBack) {
        p.ScreenFont = m_store.DefaultScreenFont(defaultPoints);
        p.ScreenFont.faceName = result.face;
        p.ScreenFontHeight = std::int16_t(defaultPoints);
        p.ScreenFontWidth = 0;
        // A size worked out by the fonts is kept as a cell in pixels. The next call with height 0
        // then finds a width and asks for the same cell directly. A width already in the profile
        // is left alone.
        p.Modified = true;
    } else if (result.sizeChosen && p.ScreenFontWidth == 0) {
        p.ScreenFontHeight = std::int16_t(result.height);
        p.ScreenFontWidth = std::int16_t(result.width);
    }
    MeasureFont();
}

void CTermoraSession::MeasureFont()
{
    // A cell is at least one pixel each way, so arithmetic with the cell size never meets zero,
    // even when the fonts report none.
    m_look->cellWidth = std::max(1, m_look->fonts.CellWidth());
    m_look->cellHeight = std::max(1, m_look->fonts.CellHeight());
    m_look->fontCodePage = FontCodePages::ForCharSet(m_profile->ScreenFont.charSet);
    // With -1 in the profile the ANSI code page follows the font's character set, provided that
    // gives a code page. The double-byte flag below is worked out from the result, so it has to
    // come after.
    if (m_profile->ANSICodePage == -1 && m_look->fontCodePage > 0)
        m_ansiCodePage = m_look->fontCodePage;
    m_look->doubleByteAnsi = FontCodePages::IsDoubleByte(m_ansiCodePage);
}

// ---- After an update ----

void CTermoraSession::ScreenChanged(int previousCursor, bool updateNow)
{
    const bool cursorMoved = previousCursor != m_cursorAddress;
    if (m_frame && (m_profile->HostOptions & hostopt::TopOnUpdate))
        m_frame->BringSessionToFront(this, m_look->scrollBack != 0);

    // A shown session at the live screen is invalidated whole, and the paint then brings the
    // cursor and status line up to date. One that is hidden or scrolled back only gets its tab and
    // toolbar button marked. Observers hear of the update before the cursor move in both cases.
    if (m_screenChanged) {
        NotifyScreenUpdated(SessionObserver::kPsUpdated, false);
        if (cursorMoved)
            NotifyCursorMoved();
        if (!m_shown || m_look->scrollBack != 0) {
            if (m_frame) {
                m_frame->HighlightSessionTab(this);
                m_frame->MarkToolbarButton(SessionFrame::kSessionButtonBase + m_sessionNumber);
            }
        } else if (m_view) {
            m_view->InvalidateAll();
            if (updateNow)
                m_view->UpdateNow();
        }
        return;
    }
    if (cursorMoved)
        NotifyCursorMoved();
    UpdateCursor();
    DrawStatusLine();
}

// ---- Screen history ----

void CTermoraSession::SaveScreenHistory()
{
    m_look->history.Save(m_cells, m_cursorAddress);
}

void CTermoraSession::ClearScreenHistory()
{
    m_look->history.Clear();
}

// ---- Alerts, options, code page, tooltips ----

void CTermoraSession::Alert(unsigned kind)
{
    // Each option silences one kind of alert: MB_OK for host alarms, MB_ICONEXCLAMATION for
    // operator errors. Other kinds go to the frame whatever the options say.
    if (kind == platform::MB_OK && (m_profile->HostOptions & hostopt::SuppressHostAlarms))
        return;
    if (kind == platform::MB_ICONEXCLAMATION
        && (m_profile->KeyboardOptions & kbdopt::NoOperatorErrorAlarm))
        return;
    if (m_frame)
        m_frame->PlayAlert(kind);
}

std::uint32_t CTermoraSession::DisplayOptions() const
{
    return m_profile->DisplayOptions;
}

std::uint32_t CTermoraSession::EditOptions() const
{
    return m_profile->EditOptions;
}

bool CTermoraSession::ToggleCodePage()
{
    if (!m_hostCodePage)
        return false;
    const QString alternate = m_hostCodePage->GetAlternatePath();
    if (alternate.isEmpty())
        return false;
    // The file is loaded into a separate object, which replaces the current page only once loading
    // has succeeded. Another toggle goes by the alternate path of the page then in use.
    auto page = std::make_unique<CTermoraCodePage>(true);
    // The loader tells the user why a file does not load; the current code page stays.
    if (!page->LoadFile(alternate))
        return false;
    // The trace's character table is dropped along with the page it was used with, so later traces
    // do not go by the old one.
    ForgetTraceCharacterTable();
    m_hostCodePage = std::move(page);
    m_screenChanged = true;
    if (m_view)
        m_view->InvalidateAll();
    return true;
}

bool CTermoraSession::OnToolTipNeedText(QString& text) const
{
    text.clear();
    return false;
}

// ---- The presentation state's accessors ----

QString CTermoraSession::StatusLineText() const
{
    return StatusLine();
}

bool CTermoraSession::InsertMode() const
{
    return m_look->insertMode;
}

void CTermoraSession::SuspendCursorUpdates(bool suspended)
{
    m_look->cursorUpdatesSuspended = suspended;
}

ScreenRenderer& CTermoraSession::Renderer()
{
    return m_look->renderer;
}

const ScreenFonts& CTermoraSession::Fonts() const
{
    return m_look->fonts;
}

int CTermoraSession::FontCodePage() const
{
    return m_look->fontCodePage;
}

bool CTermoraSession::DoubleByteAnsi() const
{
    return m_look->doubleByteAnsi;
}

int CTermoraSession::CellWidth() const
{
    return m_look->cellWidth;
}

int CTermoraSession::CellHeight() const
{
    return m_look->cellHeight;
}

const QString& CTermoraSession::StatusLine() const
{
    // A reader sees what the status shows now, though the screen has not shown it yet.
    if (m_look->statusStale)
        const_cast<CTermoraSession*>(this)->BuildStatusText();
    // This is a reference to the session's own text, which a later BuildStatusText may change.
    // StatusLineText and StatusText return copies.
    return m_look->statusLine;
}

int CTermoraSession::ScrollBackPosition() const
{
    return m_look->scrollBack;
}

// The count never falls below the screen's rows: with virtualRows at 0 and 24 rows the answer is
// 24.
int CTermoraSession::VirtualRows() const
{
    return std::max(m_look->virtualRows, m_rows);
}

bool CTermoraSession::ScreenHistoryEmpty() const
{
    return m_look->history.UndoCount() == 0;
}

int CTermoraSession::ScrollBackLines() const
{
    return m_look->scrollBack;
}

QString CTermoraSession::StatusText() const
{
    return StatusLine();
}
