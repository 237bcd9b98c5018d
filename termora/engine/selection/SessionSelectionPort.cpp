// The session's side of its selection: what SessionSelection asks of the session.

#include "termora/engine/selection/SessionSelectionPort.h"

#include "common/ControlEscapes.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/InputClock.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

SelectionPort::Geometry SessionSelectionPort::SelectionGeometry() const
{
    const ScreenPresentation& presentation = *m_session.m_presentation;
    // The furthest scroll-back is what the virtual rows exceed the screen by: 500 virtual rows and
    // a 24-row screen give 476, and fewer virtual rows than the screen give 0. The values are a
    // snapshot, so a caller that has scrolled must ask again to see the new position.
    return {m_session.m_columns, m_session.m_rows, presentation.CellWidth(),
            presentation.CellHeight(), presentation.ScrollBackPosition(),
            std::max(0, presentation.VirtualRows() - m_session.m_rows)};
}

std::uint32_t SessionSelectionPort::SelectionEditOptions() const
{
    return m_session.EditOptions();
}

bool SessionSelectionPort::TransferRunning() const
{
    return m_session.Transfer().active;
}

int SessionSelectionPort::SelectionCursorAddress() const
{
    return m_session.m_cursorAddress;
}

QString SessionSelectionPort::CellsText(const QRect& cells, bool lineEnds, screentext::Flags flags) const
{
    return m_session.CellsText(cells, lineEnds, flags);
}

void SessionSelectionPort::RepaintCells(const QRect& cells)
{
    m_session.Presentation().RepaintCells(cells);
}

void SessionSelectionPort::ScrollBackTo(int lines)
{
    m_session.ScrollBackTo(lines);
}

bool SessionSelectionPort::CanEraseSelection() const
{
    // The family's personality holds function pointers, and a null one means that the family does
    // not offer the operation.
    return m_session.m_personality.EraseSelection != nullptr;
}

bool SessionSelectionPort::CanPaste() const
{
    return m_session.m_personality.PasteText != nullptr;
}

// Gives 0 when there is no keyboard map or no entry for the button, which the selection takes as
// no function.
int SessionSelectionPort::MouseButtonFunction(int virtualKey, std::uint8_t extraModifiers) const
{
    if (!m_session.m_keyboardMap)
        return 0;
    // The extra modifiers are added to those GetModifierState reports, so a caller passing 0 still
    // gets the entry for the current modifier state.
    const std::uint8_t modifiers = std::uint8_t(
        CTermoraStatic::GetModifierState(std::uint16_t(virtualKey), 0) | extraModifiers);
    const KEYMAPENTRY* entry = m_session.m_keyboardMap->FindEntry(std::uint16_t(virtualKey), modifiers);
    return entry ? int(entry->functionId) : 0;
}

bool SessionSelectionPort::RunMouseFunction(int x, int y, int virtualKey, std::uint8_t extraModifiers)
{
    // OnMouseKey takes view points.
    const QPoint origin = m_session.m_view ? m_session.m_view->ScreenOrigin() : QPoint();
    // Client points already include the view's origin, so it is taken off again: with an origin of
    // (4, 2), the point (40, 20) becomes (36, 18). Without a view the points pass unchanged.
    return m_session.Keys().OnMouseKey(x - origin.x(), y - origin.y(), virtualKey, extraModifiers);
}

void SessionSelectionPort::AfterInput(std::uint32_t time, int delayMs, std::function<void()> then)
{
    platform::InputClock::AfterInput(time, delayMs, std::move(then));
}

void SessionSelectionPort::EraseSelectedCells()
{
    if (m_session.m_personality.EraseSelection)
        m_session.m_personality.EraseSelection(m_session);
}

void SessionSelectionPort::PasteText(const QString& text)
{
    if (m_session.m_personality.PasteText)
        m_session.m_personality.PasteText(m_session, text);
}

QImage SessionSelectionPort::CellsImage(const QRect& cells)
{
    // Rows outside the visible screen are cut off. If nothing is left the image is null, which
    // CopyAsImage reports as a clipboard failure.
    const QRect screen = cells.intersected(QRect(0, 0, m_session.m_columns, m_session.m_rows));
    ScreenPresentation& presentation = *m_session.m_presentation;
    const int cellWidth = presentation.CellWidth();
    const int cellHeight = presentation.CellHeight();
    if (screen.isEmpty() || cellWidth <= 0 || cellHeight <= 0)
        return QImage();
    // The cells as the screen paint draws them (no caret, no status row), then cut out.
    QImage whole(m_session.m_columns * cellWidth, m_session.m_rows * cellHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so whatever the paint does not cover would otherwise show
    // garbage.
    whole.fill(Qt::black);
    {
        // The inner block ends the painter before the image is copied from below.
        QPainter painter(&whole);
        QtScreenPainter screenPainter(painter, presentation.Fonts());
        const std::uint32_t printOptions = m_session.m_profile->PrintOptions;
        // The status line option is cleared in the session's own profile just for this pass and
        // put back right after it. A return added between the two would leave the profile changed.
        m_session.m_profile->PrintOptions = printOptions & ~printopt::PrintStatusLine;
        presentation.Paint(screenPainter, true);
        m_session.m_profile->PrintOptions = printOptions;
    }
    // The view paints afresh what the pass left dirty.
    presentation.RepaintAfterPass();
    // Cell positions become pixels here: with cells 10 wide, columns 2 to 5 are cut from x = 20
    // with a width of 40.
    return whole.copy(screen.left() * cellWidth, screen.top() * cellHeight,
                      screen.width() * cellWidth, screen.height() * cellHeight);
}

void SessionSelectionPort::ClipboardFailure(std::uint16_t textId)
{
    m_session.TellUser(LoadResourceString(textId), platform::MB_ICONEXCLAMATION);
}

int SessionSelectionPort::AidFunctionForName(const QString& name) const
{
    return CTermoraStatic::GetFunctionForAidName(m_session.m_currentFamily, name);
}

void SessionSelectionPort::PostFunctionCommand(int functionId)
{
    // Without a frame the command is dropped silently, though OpenHotspot still counts the click
    // as handled.
    if (m_session.m_frame)
        m_session.m_frame->PostCommand(std::uint32_t(functionId), 0);
}

QString SessionSelectionPort::ScriptFolder() const
{
    return m_session.m_store.DataFolder();
}

QString SessionSelectionPort::ScriptExtension() const
{
    const QString extension = m_session.m_store.configuration.scriptExtension;
    // OpenHotspot puts the dot between name and extension itself, so the configured value is
    // joined on exactly as it stands here.
    return extension.isEmpty() ? ProgramConfiguration::kDefaultScriptExtension : extension;
}

bool SessionSelectionPort::StartScript(const QString& path)
{
    // False when the session has no frame to start the script.
    return m_session.m_frame && m_session.m_frame->StartScript(&m_session, path);
}

bool SessionSelectionPort::ConfirmOpen(const QString& address)
{
    // The address as it really stands: a direction override cannot show it reversed.
    const QString text = FormatString(LoadResourceString(sessiontext::OpenFileHotspotQuestion),
                                      EscapeControls(address));
    // The second button, No, is the default, so pressing Enter straight away does not open the
    // address. Any answer other than Yes counts as a refusal.
    return m_session.AskUser(text,
                             platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2,
                             m_session.m_title)
        == platform::IDYES;
}
