// The session's side of its selection (selection/SessionSelection): the selection port (the
// screen's geometry and text, repainting, the mouse buttons' map, the family's erase and paste, a
// picture of the cells, what a hotspot starts) and the selection services the families use.

#include "termora/engine/CTermoraSession.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "termora/engine/ScreenTextArea.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/SessionView.h"
#include "termora/engine/presentation/PresentationState.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"

#include <QImage>
#include <QPainter>

// ---- Selection services of the families (KeyboardServices) ----

void CTermoraSession::EndSelection()
{
    m_selectionModel.End();
}

void CTermoraSession::SelectCells(const QRect& cells)
{
    m_selectionModel.SelectCells(cells);
}

void CTermoraSession::SelectWordAt(int column, int row)
{
    m_selectionModel.SelectWordAt(column, row);
}

bool CTermoraSession::OpenHotspot(int column, int row)
{
    return m_selectionModel.OpenHotspot(column, row);
}

void CTermoraSession::AdvancePastePosition(int count)
{
    m_selectionModel.AdvancePaste(count);
}

// ---- The selection port ----

QString CTermoraSession::CellsText(const QRect& cells, bool lineEnds, screentext::Flags flags) const
{
    const QRect screen = cells.intersected(QRect(0, 0, m_columns, m_rows));
    if (!m_personality.GetText || screen.isEmpty())
        return QString();
    ScreenTextArea area;
    area.left = screen.left();
    area.top = screen.top();
    area.width = screen.width();
    area.height = screen.height();
    area.flags = int(flags);
    area.lineEnds = lineEnds;
    // The text slots read the screen only; they are not const because the table is shared.
    m_personality.GetText(const_cast<CTermoraSession&>(*this), area);
    return area.text;
}

SelectionPort::Geometry CTermoraSession::SelectionGeometry() const
{
    return {m_columns, m_rows, m_look->cellWidth, m_look->cellHeight, m_look->scrollBack,
            std::max(0, VirtualRows() - m_rows)};
}

int CTermoraSession::MouseButtonFunction(int virtualKey, std::uint8_t extraModifiers) const
{
    if (!m_keyboardMap)
        return 0;
    const std::uint8_t modifiers = std::uint8_t(
        CTermoraStatic::GetModifierState(std::uint16_t(virtualKey), 0) | extraModifiers);
    const KEYMAPENTRY* entry = m_keyboardMap->FindEntry(std::uint16_t(virtualKey), modifiers);
    return entry ? int(entry->functionId) : 0;
}

bool CTermoraSession::RunMouseFunction(int x, int y, int virtualKey, std::uint8_t extraModifiers)
{
    // OnMouseKey takes view points.
    const QPoint origin = m_view ? m_view->ScreenOrigin() : QPoint();
    return OnMouseKey(x - origin.x(), y - origin.y(), virtualKey, extraModifiers);
}

void CTermoraSession::EraseSelectedCells()
{
    if (m_personality.EraseSelection)
        m_personality.EraseSelection(*this);
}

void CTermoraSession::PasteText(const QString& text)
{
    if (m_personality.PasteText)
        m_personality.PasteText(*this, text);
}

QImage CTermoraSession::CellsImage(const QRect& cells)
{
    const QRect screen = cells.intersected(QRect(0, 0, m_columns, m_rows));
    if (screen.isEmpty() || m_look->cellWidth <= 0 || m_look->cellHeight <= 0)
        return QImage();
    // The cells as the screen paint draws them (no caret, no status row), then cut out.
    QImage whole(m_columns * m_look->cellWidth, m_rows * m_look->cellHeight, QImage::Format_RGB32);
    whole.fill(Qt::black);
    {
        QPainter painter(&whole);
        QtScreenPainter screenPainter(painter, m_look->fonts);
        const std::uint32_t printOptions = m_profile->PrintOptions;
        m_profile->PrintOptions = printOptions & ~printopt::PrintStatusLine;
        Paint(screenPainter, true);
        m_profile->PrintOptions = printOptions;
    }
    // The view paints afresh what the pass left dirty.
    m_screenChanged = true;
    if (m_shown && m_view)
        m_view->InvalidateAll();
    return whole.copy(screen.left() * m_look->cellWidth, screen.top() * m_look->cellHeight,
                      screen.width() * m_look->cellWidth, screen.height() * m_look->cellHeight);
}

void CTermoraSession::ClipboardFailure(std::uint16_t textId)
{
    platform::messageBox(LoadResourceString(textId), QString(),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

int CTermoraSession::AidFunctionForName(const QString& name) const
{
    return CTermoraStatic::GetFunctionForAidName(m_currentFamily, name);
}

void CTermoraSession::PostFunctionCommand(int functionId)
{
    if (m_frame)
        m_frame->PostCommand(std::uint32_t(functionId), 0);
}

QString CTermoraSession::ScriptFolder() const
{
    return m_store.DataFolder();
}

QString CTermoraSession::ScriptExtension() const
{
    const QString extension = m_store.configuration.scriptExtension;
    return extension.isEmpty() ? ProgramConfiguration::kDefaultScriptExtension : extension;
}

bool CTermoraSession::StartScript(const QString& path)
{
    return m_frame && m_frame->StartScript(this, path);
}

bool CTermoraSession::ConfirmOpen(const QString& address)
{
    const QString text = FormatString(LoadResourceString(sessiontext::OpenFileHotspotQuestion),
                                      address);
    return platform::messageBox(text, m_title,
                                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        == platform::IDYES;
}
