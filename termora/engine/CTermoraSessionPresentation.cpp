// The session's screen presentation: its named methods forward to presentation/ScreenPresentation,
// which owns the paint, the fonts, the caret, the status line, scroll-back and the undo snapshots;
// the alternate host code page.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"

#include "common/CTermoraCodePage.h"
#include "termora/engine/ports/SessionView.h"

// ---- The paint and the fonts ----

void CTermoraSession::Paint(ScreenPainter& painter, bool printing)
{
    m_presentation->Paint(painter, printing);
}

void CTermoraSession::UpdateRendererSettings()
{
    m_presentation->UpdateRendererSettings();
}

ColourTable CTermoraSession::SessionColourTable() const
{
    return m_presentation->SessionColourTable();
}

void CTermoraSession::ResetDirtyRect()
{
    m_presentation->ResetDirtyRect();
}

void CTermoraSession::InvalidateSelection(bool updateNow)
{
    m_presentation->InvalidateSelection(updateNow);
}

void CTermoraSession::RepaintCells(const QRect& cells)
{
    m_presentation->RepaintCells(cells);
}

void CTermoraSession::CreateFonts(int height, int width, const QPaintDevice* device)
{
    m_presentation->CreateFonts(height, width, device);
}

void CTermoraSession::MeasureFont()
{
    m_presentation->MeasureFont();
}

ScreenRenderer& CTermoraSession::Renderer()
{
    return m_presentation->Renderer();
}

const ScreenFonts& CTermoraSession::Fonts() const
{
    return m_presentation->Fonts();
}

int CTermoraSession::FontCodePage() const
{
    return m_presentation->FontCodePage();
}

bool CTermoraSession::DoubleByteAnsi() const
{
    return m_presentation->DoubleByteAnsi();
}

int CTermoraSession::CellWidth() const
{
    return m_presentation->CellWidth();
}

int CTermoraSession::CellHeight() const
{
    return m_presentation->CellHeight();
}

// ---- After an update, the undo snapshots, alerts and options ----

void CTermoraSession::ScreenChanged(int previousCursor, bool updateNow)
{
    m_presentation->ScreenChanged(previousCursor, updateNow);
}

void CTermoraSession::SaveScreenHistory()
{
    m_presentation->SaveScreenHistory();
}

void CTermoraSession::ClearScreenHistory()
{
    m_presentation->ClearScreenHistory();
}

bool CTermoraSession::ScreenHistoryEmpty() const
{
    return m_presentation->ScreenHistoryEmpty();
}

void CTermoraSession::Alert(unsigned kind)
{
    m_presentation->Alert(kind);
}

std::uint32_t CTermoraSession::DisplayOptions() const
{
    return m_presentation->DisplayOptions();
}

std::uint32_t CTermoraSession::EditOptions() const
{
    return m_presentation->EditOptions();
}

// ---- The caret and the geometry ----

QRect CTermoraSession::GetCursorRect(int address) const
{
    return m_presentation->GetCursorRect(address);
}

int CTermoraSession::GetCaretShape() const
{
    return m_presentation->GetCaretShape();
}

void CTermoraSession::UpdateCursor()
{
    m_presentation->UpdateCursor();
}

bool CTermoraSession::InsertMode() const
{
    return m_presentation->InsertMode();
}

void CTermoraSession::SetInsertMode(bool on)
{
    m_presentation->SetInsertMode(on);
}

void CTermoraSession::SetCursorBlink(bool on)
{
    m_presentation->SetCursorBlink(on);
}

void CTermoraSession::SuspendCursorUpdates(bool suspended)
{
    m_presentation->SuspendCursorUpdates(suspended);
}

void CTermoraSession::ToggleCrossHairCursor()
{
    m_presentation->ToggleCrossHairCursor();
}

int CTermoraSession::SetCursorAddress(int address, int update)
{
    return m_presentation->SetCursorAddress(address, update);
}

bool CTermoraSession::PointToCell(int x, int y, int& column, int& row) const
{
    return m_presentation->PointToCell(x, y, column, row);
}

QRect CTermoraSession::GetScreenRect() const
{
    return m_presentation->GetScreenRect();
}

// ---- The status line ----

int CTermoraSession::StatusLineRows() const
{
    return m_presentation->StatusRowShown() ? 1 : 0;
}

const QString& CTermoraSession::StatusLine() const
{
    return m_presentation->StatusLine();
}

QString CTermoraSession::StatusLineText() const
{
    return StatusLine();
}

QString CTermoraSession::StatusText() const
{
    return StatusLine();
}

void CTermoraSession::BuildStatusText()
{
    m_presentation->BuildStatusText();
}

QString CTermoraSession::GetInhibitText()
{
    return m_presentation->GetInhibitText();
}

void CTermoraSession::DrawStatusLine()
{
    m_presentation->DrawStatusLine();
}

void CTermoraSession::InvalidateStatusLine()
{
    m_presentation->InvalidateStatusLine();
}

void CTermoraSession::RefreshStatus()
{
    m_presentation->RefreshStatus();
}

void CTermoraSession::UpdateStatusPanes()
{
    m_presentation->UpdateStatusPanes();
}

// ---- Scroll-back ----

void CTermoraSession::Scroll(int code, int thumb)
{
    m_presentation->Scroll(code, thumb);
}

void CTermoraSession::SetScrollBackPosition(int lines)
{
    m_presentation->SetScrollBackPosition(lines);
}

void CTermoraSession::ResetScrollBack()
{
    m_presentation->ResetScrollBack();
}

void CTermoraSession::SyncScrollBar()
{
    m_presentation->SyncScrollBar();
}

int CTermoraSession::ScrollBackPosition() const
{
    return m_presentation->ScrollBackPosition();
}

int CTermoraSession::ScrollBackLines() const
{
    return m_presentation->ScrollBackPosition();
}

int CTermoraSession::VirtualRows() const
{
    return m_presentation->VirtualRows();
}

void CTermoraSession::HistoryChanged(int rowsInUse, int linesAdded)
{
    m_presentation->HistoryChanged(rowsInUse, linesAdded);
}

// ---- Field tooltips and the host's title ----

void CTermoraSession::ClearFieldTips()
{
    m_presentation->ClearFieldTips();
}

void CTermoraSession::AddFieldTip(int /*address*/, const QRect& cell, const QString& text)
{
    m_presentation->AddFieldTip(cell, text);
}

QString CTermoraSession::FieldTipText(const QPoint& viewPoint) const
{
    return m_presentation->FieldTipText(viewPoint);
}

bool CTermoraSession::OnToolTipNeedText(QString& text) const
{
    text.clear();
    return false;
}

void CTermoraSession::SetHostTitle(const QString& title)
{
    m_presentation->SetHostTitle(title);
}

const QString& CTermoraSession::HostTitle() const
{
    return m_presentation->HostTitle();
}

// ---- The alternate host code page ----

bool CTermoraSession::ToggleCodePage()
{
    if (!m_hostCodePage)
        return false;
    const QString alternate = m_hostCodePage->GetAlternatePath();
    if (alternate.isEmpty())
        return false;
    auto page = std::make_unique<CTermoraCodePage>(true);
    // The loader tells the user why a file does not load; the current code page stays.
    if (!page->LoadFile(alternate))
        return false;
    ForgetTraceCharacterTable();
    m_hostCodePage = std::move(page);
    m_screenChanged = true;
    ++m_screenChanges;
    if (m_view)
        m_view->InvalidateAll();
    return true;
}
