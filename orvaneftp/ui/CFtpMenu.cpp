/*
 * Puts pictures on the actions of an existing menu. Attach keeps the pictures and the command
 * table as two parallel lists, then walks the menu and its sub-menus, taking each plain item's
 * data as a command number to look up.
 */
#include "orvaneftp/ui/CFtpMenu.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

const std::vector<std::int32_t>& CFtpMenu::CommandTable()
{
    static const std::vector<std::int32_t> table = {
        0, ftpcommand::HostNew, ftpcommand::HostOpen, ftpcommand::HostSave,
        ftpcommand::HostConnect, ftpcommand::HostDisconnect, ftpcommand::HostRunScript,
        ftpcommand::EditCut, ftpcommand::EditCopy, ftpcommand::EditPaste, ftpcommand::EditDelete,
        ftpcommand::EditUndo, ftpcommand::ActionUpload, ftpcommand::ActionDownload,
        ftpcommand::ActionCommand, ftpcommand::ActionRun, ftpcommand::ActionView,
        ftpcommand::ActionPasv, ftpcommand::ViewRefresh, ftpcommand::ActionStop,
        ftpcommand::ActionNewFolder, ftpcommand::ViewLogFiles, ftpcommand::ViewSynchronise};
    return table;
}

void CFtpMenu::Attach(QWidget* menu, const QList<QIcon>& images,
                      const std::vector<std::int32_t>& table)
{
    if (images.isEmpty() || menu == nullptr)
        return;
    m_images = images;
    m_table = table;
    MakeOwnerDraw(menu);
}

QIcon CFtpMenu::ImageOf(std::int32_t command) const
{
    // Index 0 is the check mark, no command's picture.
    for (std::size_t index = 1; index < m_table.size(); ++index) {
        // The place in the table is also the picture's index: HostNew, at 1 in the table above,
        // takes m_images[1]. A picture list shorter than the table leaves the later commands
        // without one.
        if (m_table[index] == command && qsizetype(index) < m_images.size())
            return m_images[qsizetype(index)];
    }
    return QIcon();
}

void CFtpMenu::MakeOwnerDraw(QWidget* menu)
{
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (QMenu* sub = item->menu()) {
            MakeOwnerDraw(sub);
            continue;
        }
        bool ok = false;
        // ok turns false when the data is missing or is no number; such an item is not looked up
        // and keeps the icon it has.
        const std::int32_t command = item->data().toInt(&ok);
        const QIcon icon = ok ? ImageOf(command) : QIcon();
        if (!icon.isNull()) {
            item->setIcon(icon);
            item->setIconVisibleInMenu(true);
        }
    }
}
