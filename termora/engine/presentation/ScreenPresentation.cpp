// Screen presentation: the paint and the print-screen pass, the renderer's settings and the
// session's colours, the screen fonts, the notifications after an update, the undo snapshots,
// alerts, the field tooltips.

#include "termora/engine/presentation/ScreenPresentation.h"

#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/engine/screen/FontCodePages.h"
#include "termora/engine/screen/ScreenPainter.h"
#include "termora/model/CTermoraColorScheme.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QPaintDevice>

#include <algorithm>

// Runs the session's paint and print passes around the family's cell drawing, and keeps the fonts,
// cell size and field tooltips those passes rely on. Each pass loads the profile, colours and
// selection into the renderer, lets the family's slot draw, and ends by clearing the changed flag.
// Code outside a pass only raises that flag and invalidates the view, whose paint event then comes
// back through Paint. The pacer's callback holds `this`, so the object must stay where it was
// built.
ScreenPresentation::ScreenPresentation(PresentationPort& port)
    : m_port(port), m_statusPacer([this] { RefreshStatus(); })
{
}

// ---- The paint ----

void ScreenPresentation::Paint(ScreenPainter& painter, bool printing)
{
    // Every pass reloads the settings, so a profile change needs no notice of its own. This also
    // sets the selection, which the print branch may then remove, so it has to come first.
    UpdateRendererSettings();
    m_renderer.BeginPass(painter, printing);
    const bool rubberBand =
        !m_port.SelectionCells().isEmpty() && (EditOptions() & editopt::RubberBandSelection) != 0;
    SessionView* view = m_port.View();

    if (printing) {
        // An inverted selection prints as a bar of one colour where a page, a PDF or a preview
        // cannot invert: the printed screen shows the cells as they are.
        if (!rubberBand)
            m_renderer.SetSelection(std::nullopt);
        m_renderer.SetBlinkPass(false);
        // Printing ends in ResetDirtyRect like a screen paint, so it also clears a change the view
        // has not painted yet; RepaintAfterPass makes up for that.
        m_port.SetCellsChanged(true);
        m_port.PaintCells(m_renderer);
        m_renderer.FlushTextRun();
        if (rubberBand)
            m_renderer.DrawSelection();
        if (m_port.SessionProfile().PrintOptions & printopt::PrintStatusLine) {
            // The stored text may be stale, since outside a paint it is only marked so; a print
            // builds it anew.
            BuildStatusText();
            m_renderer.DrawStatusRow(m_statusLine);
        }
    } else {
        if (view)
            view->DestroyCursor();
        const ScreenPainter::Font previous = painter.SelectedFont();
        painter.SelectFont(ScreenPainter::Font::Normal);
        // A paint of the whole screen sees every blinking cell there is: blink passes stop when
        // none is left.
        const QRect wholeScreen(0, 0, m_port.ScreenColumns(), m_port.ScreenRows());
        // A blink pass that has to paint more than the blinking cells (the screen changed since
        // the blink tick) paints everything it covers.
        if (m_renderer.InBlinkPass() && !(painter.ClipRegion() - m_renderer.BlinkRegion()).isEmpty())
            m_renderer.SetBlinkPass(false);
        // Tested after the blink pass may have been turned into a full one. On an 80 x 24 screen,
        // a paint of the top 12 rows keeps the flag, because blinking cells may remain below.
        if (!m_renderer.InBlinkPass() && m_renderer.DirtyRect().contains(wholeScreen))
            m_renderer.ClearBlinkingPresent();
        m_port.PaintCells(m_renderer);
        m_renderer.FlushTextRun();
        if (rubberBand)
            m_renderer.DrawSelection();
        // Caret and status row come last, over the finished cells, and before EndPass, because
        // only inside a pass does DrawStatusLine draw at once. The caret stays hidden if the view
        // has no focus or is scrolled back.
        UpdateCursor();
        DrawStatusLine();
        painter.SelectFont(previous);
        m_renderer.SetBlinkPass(false);
    }
    m_renderer.EndPass();

    ResetDirtyRect();
    SessionFrame* frame = m_port.Frame();
    if (m_port.Shown() && frame && m_port.CurrentStatusMessage().isEmpty())
        frame->SetMessageText(m_port.DefaultStatusMessage());
}

void ScreenPresentation::PrintPass(ScreenPainter& painter, QSize cell)
{
    // A non-empty cell is what switches UpdateRendererSettings to the printer's size. It must be
    // emptied before the second call, which gives the renderer back the view's cell and the
    // selection.
    m_printCell = cell;
    Paint(painter, true);
    m_printCell = QSize();
    UpdateRendererSettings();
}

void ScreenPresentation::RepaintAfterPass()
{
    // The flag is raised even for a session that is not shown; only the invalidation depends on
    // the view.
    m_port.SetCellsChanged(true);
    if (SessionView* view = m_port.View(); m_port.Shown() && view)
        view->InvalidateAll();
}

void ScreenPresentation::UpdateRendererSettings()
{
    const CTermoraSessionProfile& p = m_port.SessionProfile();
    ScreenRenderer::Settings& settings = m_renderer.GetSettings();
    settings.columns = m_port.ScreenColumns();
    settings.rows = m_port.ScreenRows();
    const bool printing = !m_printCell.isEmpty();
    settings.cellWidth = printing ? m_printCell.width() : m_cellWidth;
    settings.cellHeight = printing ? m_printCell.height() : m_cellHeight;
    settings.boldScreenFont = m_fonts.Bold();
    settings.displayOptions = p.DisplayOptions;
    settings.editOptions = p.EditOptions;
    settings.printOptions = p.PrintOptions;
    settings.terminalOptions = p.TerminalOptions;
    settings.printerTextColour = screencolour::FromColourWord(p.PrinterFontColor);
    settings.colours = SessionColourTable();
    const QRect selection = m_port.SelectionCells();
    m_renderer.SetSelection(selection.isEmpty() ? std::nullopt : std::optional<QRect>(selection));
}

ColourTable ScreenPresentation::SessionColourTable() const
{
    ColourTable table;
    const CTermoraColorScheme* scheme = m_port.ColourScheme();
    if (!scheme)
        return table;
    // The scheme stores two colours per entry: 32 colours give 16 entries, and entry 3 takes
    // colours 6 and 7. An odd last colour is left out. Without a scheme the table is empty.
    const int entries = scheme->GetColorCount() / 2;
    table.reserve(std::size_t(entries));
    for (int entry = 0; entry < entries; ++entry)
        table.push_back({screencolour::FromColourWord(scheme->GetColor(2 * entry)),
                         screencolour::FromColourWord(scheme->GetColor(2 * entry + 1))});
    return table;
}

void ScreenPresentation::ResetDirtyRect()
{
    m_renderer.ResetDirtyRect();
    m_port.SetCellsChanged(false);
}

void ScreenPresentation::InvalidateSelection(bool updateNow)
{
    const QRect selection = m_port.SelectionCells();
    if (selection.isEmpty())
        return;
    RepaintCells(selection);
    if (SessionView* view = m_port.View(); updateNow && m_port.Shown() && view)
        view->UpdateNow();
}

void ScreenPresentation::RepaintCells(const QRect& cells)
{
    // Raised before the early return, so a hidden session still counts as changed.
    m_port.SetCellsChanged(true);
    SessionView* view = m_port.View();
    if (!m_port.Shown() || !view || cells.isEmpty())
        return;
    const QPoint origin = view->ScreenOrigin();
    // Cells become screen pixels, then view pixels. With an 8 x 16 cell and origin (0, 32), column
    // 10, row 5 lands at (80, 48).
    view->InvalidateRect(QRect(cells.left() * m_cellWidth - origin.x(),
                               cells.top() * m_cellHeight - origin.y(),
                               cells.width() * m_cellWidth, cells.height() * m_cellHeight));
}

// ---- Fonts ----

void ScreenPresentation::CreateFonts(int height, int width, const QPaintDevice* device)
{
    CTermoraSessionProfile& p = m_port.SessionProfile();
    if (!ScreenFonts::FaceInstalled(p.ScreenFont.faceName)) {
        int points = 10;
        p.ScreenFont = m_port.DefaultScreenFont(points);
        p.ScreenFontHeight = std::int16_t(points);
        p.ScreenFontWidth = 0;
        p.Modified = true;
    }
    // Height 0 takes both values from the profile, so a width passed with it is ignored.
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
        // Height 12 without a width means 12 points; 0 gets here only when the profile's height is
        // 0 too, and becomes 10.
        request.points = height > 0 ? height : 10;
    }
    if (device)
        request.dpiY = device->logicalDpiY();
    int defaultPoints = 10;
    request.fallbackFace = m_port.DefaultScreenFont(defaultPoints).faceName;

    const ScreenFonts::Result result = m_fonts.Create(request, device);
    if (result.fellBack) {
        // The default font's settings are taken, but with the face that was really created, so the
        // profile names the font in use.
        p.ScreenFont = m_port.DefaultScreenFont(defaultPoints);
        p.ScreenFont.faceName = result.face;
        p.ScreenFontHeight = std::int16_t(defaultPoints);
        p.ScreenFontWidth = 0;
        p.Modified = true;
    } else if (result.sizeChosen && p.ScreenFontWidth == 0) {
        // The chosen size is kept as a pixel cell: after a result of 16 by 8, the next call with
        // height 0 takes the width branch and asks for the same cell. Modified is not set here.
        p.ScreenFontHeight = std::int16_t(result.height);
        p.ScreenFontWidth = std::int16_t(result.width);
    }
    MeasureFont();
}

void ScreenPresentation::MeasureFont()
{
    SetCellSize(m_fonts.CellWidth(), m_fonts.CellHeight());
    const CTermoraSessionProfile& p = m_port.SessionProfile();
    m_fontCodePage = FontCodePages::ForCharSet(p.ScreenFont.charSet);
    // Must precede the double-byte test, which reads the session's code page. An unknown font code
    // page leaves the session's page as it was.
    if (p.ANSICodePage == -1 && m_fontCodePage > 0)
        m_port.SetSessionAnsiCodePage(m_fontCodePage);
    m_doubleByteAnsi = FontCodePages::IsDoubleByte(m_port.SessionAnsiCodePage());
}

void ScreenPresentation::SetCellSize(int width, int height)
{
    // At least one pixel each way, so cell rectangles never collapse to nothing.
    m_cellWidth = std::max(1, width);
    m_cellHeight = std::max(1, height);
}

// ---- After an update ----

void ScreenPresentation::ScreenChanged(int previousCursor, bool updateNow)
{
    const bool cursorMoved = previousCursor != m_port.Cursor();
    // Done before Shown() is asked, so a session this call brings into view is repainted, not
    // flagged.
    if (m_port.SessionProfile().HostOptions & hostopt::TopOnUpdate)
        m_port.BringToFront(m_scrollBack != 0);

    if (m_port.CellsChanged()) {
        m_port.NotifyLocalUpdate();
        if (cursorMoved)
            m_port.NotifyCursorMoved();
        SessionView* view = m_port.View();
        // A user scrolled back is looking at history, so even a shown session is only flagged.
        if (!m_port.Shown() || m_scrollBack != 0) {
            m_port.FlagUnseenUpdate();
        } else if (view) {
            view->InvalidateAll();
            if (updateNow)
                view->UpdateNow();
        }
        // Caret and status need no call here, as the coming paint ends with both.
        return;
    }
    if (cursorMoved)
        m_port.NotifyCursorMoved();
    UpdateCursor();
    DrawStatusLine();
}

// ---- Undo snapshots ----

void ScreenPresentation::SaveScreenHistory()
{
    m_history.Save(m_port.CellBuffer(), m_port.Cursor());
}

void ScreenPresentation::ClearScreenHistory()
{
    m_history.Clear();
}

// ---- Alerts and options ----

void ScreenPresentation::Alert(unsigned kind)
{
    const CTermoraSessionProfile& p = m_port.SessionProfile();
    // Each option mutes one kind only; other kinds reach the frame whatever the profile says.
    if (kind == platform::MB_OK && (p.HostOptions & hostopt::SuppressHostAlarms))
        return;
    if (kind == platform::MB_ICONEXCLAMATION && (p.KeyboardOptions & kbdopt::NoOperatorErrorAlarm))
        return;
    if (SessionFrame* frame = m_port.Frame())
        frame->PlayAlert(kind);
}

std::uint32_t ScreenPresentation::DisplayOptions() const
{
    return m_port.SessionProfile().DisplayOptions;
}

std::uint32_t ScreenPresentation::EditOptions() const
{
    return m_port.SessionProfile().EditOptions;
}

// ---- Field tooltips ----

void ScreenPresentation::ClearFieldTips()
{
    if (m_fieldTips.empty())
        return;
    m_fieldTips.clear();
    if (SessionView* view = m_port.View())
        view->ClearRectTools();
}

void ScreenPresentation::AddFieldTip(const QRect& cell, const QString& text)
{
    SessionView* view = m_port.View();
    if (!view)
        return;
    m_fieldTips.push_back(FieldTip {cell, text});
    // The list keeps screen pixels while the view gets its own: a cell at y 160 with the origin at
    // 32 is registered at 128. FieldTipText adds the origin back before it searches.
    view->AddRectTool(cell.translated(-view->ScreenOrigin()));
}

QString ScreenPresentation::FieldTipText(const QPoint& viewPoint) const
{
    SessionView* view = m_port.View();
    if (!view)
        return QString();
    const QPoint point = viewPoint + view->ScreenOrigin();
    // Where tips overlap, the one added first wins.
    for (const FieldTip& tip : m_fieldTips)
        if (tip.cell.contains(point))
            return tip.text;
    return QString();
}
