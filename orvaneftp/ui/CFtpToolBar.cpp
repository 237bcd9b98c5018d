/*
 * Turns a stored definition into a live toolbar and back. Load fills the fields, CreateInFrame
 * makes the window with the default buttons, and ApplySavedButtons, which needs that window, then
 * puts in the saved arrangement. Button changes come through OnToolBarChange, which wraps the rows
 * again and renews the transfer-mode tooltip. m_inChange keeps the changes made here from starting
 * that work over again.
 */
#include "orvaneftp/ui/CFtpToolBar.h"

#include "common/ToolbarLayoutBlock.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/FtpToolBarDefinition.h"
#include "orvaneftp/ui/FtpCommandImages.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QLayout>
#include <QMainWindow>
#include <QToolButton>

CFtpToolBar::CFtpToolBar(COrvaneftpApp& app) : m_app(app) {}

QString CFtpToolBar::GetCommandName(std::int32_t command)
{
    return FtpToolBarDefinition::CommandName(command);
}

std::int32_t CFtpToolBar::FindCommandByName(const QString& name)
{
    return FtpToolBarDefinition::FindCommand(name);
}

const std::vector<std::int32_t>& CFtpToolBar::DefaultButtons()
{
    static const std::vector<std::int32_t> buttons = {
        ftpcommand::HostNew, ftpcommand::HostSave, ftpcommand::HostConnect,
        ftpcommand::HostDisconnect, ftpcommand::HostReconnect, ftpcommand::HostRunScript, 0,
        ftpcommand::EditCut, ftpcommand::EditCopy, ftpcommand::EditPaste, ftpcommand::EditDelete,
        ftpcommand::EditUndo, 0, ftpcommand::ActionDownload, ftpcommand::ActionUpload,
        ftpcommand::ActionView, ftpcommand::ActionCommand, ftpcommand::ActionRun,
        ftpcommand::ActionTransferMode, ftpcommand::ActionPasv, ftpcommand::ActionStop,
        ftpcommand::ActionNewFolder, 0, ftpcommand::ViewRefresh, ftpcommand::ViewLogFiles,
        ftpcommand::ViewSynchronise};
    return buttons;
}

QString CFtpToolBar::SectionName(const QString& storageName)
{
    return QStringLiteral("Toolbars\\") + storageName;
}

void CFtpToolBar::SetDisplayName(const QString& name)
{
    m_displayName = name;
    setWindowTitle(name);
}

QString CFtpToolBar::GetStorageName()
{
    // The name is fixed at the first call; a later SetDisplayName no longer moves the toolbar to
    // another section.
    if (m_storageName.isEmpty())
        m_storageName = m_displayName;
    return m_storageName;
}

void CFtpToolBar::AddCaption(std::int32_t command, const QString& text)
{
    m_captions.insert(command, text);
}

bool CFtpToolBar::Load(const QString& storageName)
{
    m_storageName = storageName;
    QStringList lines;
    m_app.GetProfileSection(QStringLiteral("FTP\\") + SectionName(storageName), QString(), lines);
    auto definition = FtpToolBarDefinition::Parse(lines);
    // The definition's fields are assigned only after the whole section has parsed, so a refused
    // one cannot leave a mixture of old and new values.
    if (!definition)
        return false;
    SetDisplayName(definition->name);
    m_bitmapId = kBitmapId;
    m_toolBarId = definition->id;
    m_dockable = definition->dockable;
    m_columns = definition->columns;
    m_savedButtons = std::move(definition->buttons);
    m_captions = std::move(definition->captions);
    return true;
}

void CFtpToolBar::SaveSettings(const QString& storageName)
{
    const QString section = QStringLiteral("FTP\\") + SectionName(storageName);
    m_app.WriteProfileStringEx(section, QString(), QString());
    FtpToolBarDefinition definition;
    definition.name = m_displayName;
    definition.id = m_toolBarId;
    definition.dockable = m_dockable;
    definition.columns = m_columns;
    definition.captions = m_captions;
    // Once ApplySavedButtons has emptied m_savedButtons, the window holds the only copy of the
    // arrangement, hence the snapshot.
    for (const QString& line : definition.Lines(m_created ? SnapshotButtons() : m_savedButtons)) {
        // The line is split at its first equals sign, so a value may contain more of them: "a=b=c"
        // gives the key "a" and the value "b=c".
        const qsizetype equals = line.indexOf(u'=');
        m_app.WriteProfileStringEx(section, line.left(equals), line.mid(equals + 1));
    }
}

bool CFtpToolBar::CreateInFrame(QMainWindow* frame)
{
    if (frame == nullptr)
        return false;
    SetControlId(kWindowId);
    setObjectName(QStringLiteral("Toolbar_%1").arg(kWindowId));
    // On failure the toolbar is not added to the frame and m_created stays false, so
    // ApplySavedButtons will do nothing.
    if (!LoadBitmapButtons(DefaultButtons(), FtpCommandImages::Images(DefaultButtons(), style())))
        return false;
    setWindowTitle(m_displayName);
    setAllowedAreas(Qt::AllToolBarAreas);
    frame->addToolBar(Qt::TopToolBarArea, this);
    if (!m_captions.isEmpty()) {
        // With any caption every button shows a text: its caption, else its short name.
        for (const ToolbarButton& button : LoadedButtons()) {
            if (button.IsSeparator())
                continue;
            const QString caption = m_captions.value(button.command);
            SetButtonText(button.command,
                          caption.isEmpty() ? MCCustToolBar::ButtonInfoText(button.command)
                                            : caption);
        }
        SetShowLabels(true);
    }
    m_created = true;
    return true;
}

void CFtpToolBar::ApplySavedButtons()
{
    if (!m_created)
        return;
    // Falling back to the snapshot keeps the buttons made by CreateInFrame; an empty array would
    // clear the toolbar.
    std::vector<ToolbarButton> buttons = m_savedButtons.empty() ? SnapshotButtons() : m_savedButtons;
    // A command the button set has no picture for shows its text.
    TakeLoadedPictures(buttons);
    // While the flag is up OnToolBarChange returns at once. The one call that counts is made
    // below, after the new buttons are in place.
    m_inChange = true;
    SetButtonArray(std::move(buttons));
    m_inChange = false;
    m_savedButtons.clear();
    OnToolBarChange();
}

void CFtpToolBar::ApplyColumns(int columns)
{
    m_appliedColumns = columns;
    // With 0 the buttons are left as they are; only the applied value is recorded and the layout
    // refreshed.
    if (columns > 0) {
        std::vector<ToolbarButton> buttons = SnapshotButtons();
        ToolbarLayoutBlock::WrapColumns(buttons, columns);
        m_inChange = true;
        SetButtonArray(std::move(buttons));
        m_inChange = false;
    }
    update();
    // Wrapping can change the toolbar's height, so the parent's layout must drop the sizes it has
    // cached.
    if (parentWidget() != nullptr && parentWidget()->layout() != nullptr)
        parentWidget()->layout()->invalidate();
}

void CFtpToolBar::OnToolBarChange()
{
    if (m_inChange)
        return;
    m_inChange = true;
    MCCustToolBar::OnToolBarChange();
    // The flag goes down before ApplyColumns, which raises and lowers it for its own button
    // change.
    m_inChange = false;
    ApplyColumns(m_columns);
    RefreshTransferModeTip();
}

void CFtpToolBar::Customize()
{
    MCCustToolBar::Customize();
    ApplyColumns(m_columns);
}

void CFtpToolBar::OnRightClick(const QPoint& /*point*/)
{
    Customize();
    // A named toolbar is written at once. One without a name is only marked, and
    // CFtpPersistentData::SaveToolBarSettings writes it later under the name GetStorageName then
    // gives.
    if (!m_storageName.isEmpty())
        SaveSettings(m_storageName);
    else
        m_modified = true;
}

void CFtpToolBar::RefreshTransferModeTip()
{
    if (!m_transferModeText)
        return;
    // The search does not stop at the first match, so a transfer-mode button that appears twice
    // gets the current text in both places.
    for (int index = 0; index < ButtonCount(); ++index) {
        if (Button(index).command != kTransferModeCommand)
            continue;
        if (QToolButton* tool = ButtonWidget(index))
            tool->setToolTip(m_transferModeText());
    }
}
