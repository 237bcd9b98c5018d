/*
 * Shows one toolbar of the model as a window in the main frame and carries the user's changes back
 * to it. CreateInFrame loads the buttons the bar offers and places the window; LoadButtons then
 * puts up the saved layout, or the current one when none is saved. Edits only set
 * m_buttonsChanged, and OnToolBarChange later copies the layout into the model, with m_inChange
 * keeping it from running inside itself. A right click edits a custom button or the whole bar and
 * then writes the bar's file.
 */
#include "termora/shell/CTermoraToolbarWindow.h"

#include "common/ui/CaptionIcon.h"
#include "termora/dialogs/CDialogCustomCommands.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/CTermoraToolbar.h"
#include "termora/model/ToolbarResources.h"
#include "termora/shell/MainMenuResource.h"

#include <QApplication>
#include <QMainWindow>
#include <QStyle>

namespace {

// The pictures of the standard bar: the style's where it has one, else a short caption drawn.
constexpr auto kNone = CommandPicture::kNoStandard;
constexpr CommandPicture kPictures[] = {
    {menuid::Connect, QStyle::SP_DriveNetIcon, nullptr},
    {menuid::Close, QStyle::SP_DialogCloseButton, nullptr},
    {menuid::Save, QStyle::SP_DialogSaveButton, nullptr},
    {menuid::FileTransfer, QStyle::SP_ArrowUp, nullptr},
    {menuid::RunScriptBrowse, QStyle::SP_MediaPlay, nullptr},
    {menuid::ToggleLogging, QStyle::SP_FileDialogDetailedView, nullptr},
    {menuid::Cut, kNone, "\u2702"},
    {menuid::Copy, kNone, "Cp"},
    {menuid::Paste, kNone, "Ps"},
    {menuid::FullScreen, QStyle::SP_TitleBarMaxButton, nullptr},
    {menuid::PrintDirect, kNone, "Pr"},
    {menuid::ScreenFont, kNone, "A"},
    {menuid::LargerFont, kNone, "A+"},
    {menuid::SmallerFont, kNone, "A-"},
};

} // namespace

// The bar is shared with its other holders, but the store is kept by reference and must outlive
// this window.
CTermoraToolbarWindow::CTermoraToolbarWindow(std::shared_ptr<CTermoraToolbar> bar,
                                             CTermoraPersistentData& store, QMainWindow* frame)
    : MCCustToolBar(frame), m_bar(std::move(bar)), m_store(store), m_frame(frame)
{
}

// Gives one icon for each non-zero command, in order: the commands {a, 0, b} give two icons. A
// command without a picture still adds a null icon, as leaving it out would shift the pictures of
// the buttons after it.
QList<QIcon> CTermoraToolbarWindow::Images(const std::vector<std::int32_t>& commands) const
{
    QList<QIcon> images;
    for (std::int32_t command : commands) {
        if (command == 0)
            continue;
        QIcon icon = CommandPictureIcon(kPictures, command, style());
        // The nine session window commands are drawn as their number: SessionWindowBase + 3 shows
        // "3". The base itself is outside the range.
        if (icon.isNull() && std::uint32_t(command) > menuid::SessionWindowBase
            && std::uint32_t(command) <= menuid::SessionWindowBase + 9)
            icon = CaptionIcon(QString::number(command - menuid::SessionWindowBase));
        // The caption uses the last two digits without a leading zero, so a custom command ending
        // in 07 shows "C7".
        if (icon.isNull() && CTermoraToolbar::IsCustomCommand(command))
            icon = CaptionIcon(QStringLiteral("C%1").arg(command % 100));
        images.append(icon);
    }
    return images;
}

bool CTermoraToolbarWindow::CreateInFrame()
{
    const bool standard = m_bar->GetType() == 0;
    SetControlId(standard ? kStandardBarId : m_bar->GetId());
    // The name the frame's saved bar state knows the bar by (the custom bars share their id).
    setObjectName(QStringLiteral("Toolbar:%1").arg(m_bar->GetName()));
    setWindowTitle(m_bar->GetName());
    const std::vector<std::int32_t> offered = ToolbarResources::Buttons(m_bar->GetImageId());
    // The keypads' pictures were captions of their keys: they show the key's name instead.
    const bool keypad = m_bar->GetImageId() >= ToolbarResources::kKeypad3270
                        && m_bar->GetImageId() <= ToolbarResources::kSpecialCharacters;
    // This comes before the window is added to the frame, so a failure leaves no empty bar docked
    // there.
    if (!LoadBitmapButtons(offered, keypad ? QList<QIcon>() : Images(offered)))
        return false;
    if (standard || m_bar->GetDockable()) {
        setAllowedAreas(Qt::AllToolBarAreas);
        m_frame->addToolBar(Qt::TopToolBarArea, this);
    } else {
        // A bar that cannot dock becomes a tool window of its own, 100 pixels right and down from
        // the frame's top left corner.
        setAllowedAreas(Qt::NoToolBarArea);
        setMovable(false);
        setWindowFlags(Qt::Tool);
        move(m_frame->mapToGlobal(QPoint(100, 100)));
    }
    // Only the standard bar shows at once; the others stay hidden until something shows them.
    setVisible(standard);
    if ((m_bar->IsCustomType() && m_bar->GetLabels()) || m_bar->GetLabels() || m_bar->HasLabels()
        || keypad)
        BuildButtonTexts();
    return true;
}

void CTermoraToolbarWindow::LoadButtons()
{
    std::vector<ToolbarButton> buttons = m_bar->SavedButtons();
    if (buttons.empty())
        buttons = SnapshotButtons();
    TakeLoadedPictures(buttons);
    // The flag holds back OnToolBarChange while the array is replaced, so a half-loaded layout is
    // not taken for a change. The call at the end then runs it once on the finished layout.
    m_inChange = true;
    SetButtonArray(std::move(buttons));
    m_inChange = false;
    SetColumns(m_bar->GetColumns());
    OnToolBarChange();
}

// A count of 0 or less is stored but leaves the present rows alone; a positive count wraps the
// buttons again and replaces the array.
void CTermoraToolbarWindow::SetColumns(int columns)
{
    m_bar->SetColumns(columns);
    if (columns > 0) {
        std::vector<ToolbarButton> buttons = SnapshotButtons();
        CTermoraToolbar::WrapColumns(buttons, columns);
        SetButtonArray(std::move(buttons));
    }
    update();
}

// The first text that is not empty wins: the user's label, the button's command, the base class's
// text, then the function name for the bar's type. A type without a function family ends with an
// empty text.
QString CTermoraToolbarWindow::ButtonInfoText(int commandId) const
{
    if (const QString label = m_bar->GetButtonLabel(commandId); !label.isEmpty())
        return label;
    if (const QString command = m_bar->GetButtonCommand(commandId); !command.isEmpty())
        return command;
    const QString text = MCCustToolBar::ButtonInfoText(commandId);
    if (!text.isEmpty())
        return text;
    const int family = CTermoraToolbar::FunctionFamily(m_bar->GetType());
    if (family > 0)
        return CTermoraStatic::GetFunctionName(std::uint32_t(family), std::uint32_t(commandId));
    return QString();
}

void CTermoraToolbarWindow::BuildButtonTexts()
{
    for (const ToolbarButton& button : LoadedButtons()) {
        if (!button.IsSeparator())
            SetButtonText(button.command, ButtonInfoText(button.command));
    }
    SetShowLabels(true);
    SetShowImages(!m_bar->IsTextOnly());
    SetButtonSize(QSize(m_bar->GetButtonWidth(), m_bar->GetButtonHeight()));
}

// The columns are applied again because the user may have added, moved or removed buttons, which
// leaves the old row breaks in the wrong places.
void CTermoraToolbarWindow::Customize()
{
    MCCustToolBar::Customize();
    SetColumns(m_bar->GetColumns());
    OnToolBarChange();
}

void CTermoraToolbarWindow::OnButtonsEdited()
{
    m_buttonsChanged = true;
}

// SetColumns and the base class replace or refresh buttons and may call back here, so a nested
// call returns at once. The columns are wrapped first and the layout is kept last, and only when
// an edit was flagged: a mere refresh does not mark the bar as modified.
void CTermoraToolbarWindow::OnToolBarChange()
{
    if (m_inChange)
        return;
    m_inChange = true;
    if (m_bar->GetColumns() > 0)
        SetColumns(m_bar->GetColumns());
    MCCustToolBar::OnToolBarChange();
    if (m_buttonsChanged) {
        m_buttonsChanged = false;
        KeepLayout();
        m_bar->SetModified(true);
    }
    m_inChange = false;
}

void CTermoraToolbarWindow::KeepLayout()
{
    // The rows come from the columns, not from the layout.
    std::vector<ToolbarButton> kept = SnapshotButtons();
    // Only the wrap bit is cleared; the other state bits are saved with the button.
    for (ToolbarButton& button : kept)
        button.state &= std::uint8_t(~ToolbarButton::kStateWrap);
    m_bar->SetSavedButtons(std::move(kept));
}

void CTermoraToolbarWindow::SaveIfFiled()
{
    m_bar->WriteFile(m_store.DataFolder(), m_bar->GetFilePath());
}

void CTermoraToolbarWindow::OnRightClick(const QPoint& point)
{
    const int index = ButtonIndexAt(point);
    // A click beside the buttons gives index -1 and is treated as command 0.
    const int command = index >= 0 ? Button(index).command : 0;
    if (CTermoraToolbar::IsCustomCommand(command)) {
        CDialogCustomCommands dialog(m_store, this);
        dialog.SetCommandLine(m_bar->GetButtonCommand(command));
        dialog.SetLabel(m_bar->GetButtonLabel(command));
        dialog.SetToolbarType(m_bar->GetType());
        if (!dialog.DoModal())
            return;
        // The model is updated before ButtonInfoText is called, since that reads the label and
        // command back from it. Cancel has returned above with nothing changed.
        m_bar->SetButtonCommand(command, dialog.GetCommandString());
        m_bar->SetButtonLabel(command, dialog.Label());
        m_bar->SetModified(true);
        SaveIfFiled();
        SetButtonText(command, ButtonInfoText(command));
        setToolTip(QString());
        OnToolBarChange();
        return;
    }
    Customize();
    if (m_bar->IsModified())
        SaveIfFiled();
}
