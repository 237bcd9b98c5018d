/*
 * Looks up the icon of a command in one fixed table, singly or for a whole list of commands.
 * Images and TableImages both go through Image and differ only in what they do with 0, the
 * separator.
 */
#include "orvaneftp/ui/FtpCommandImages.h"

#include "common/ui/CaptionIcon.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

namespace FtpCommandImages {

namespace {

constexpr auto kNone = CommandPicture::kNoStandard;
// A row has either a style picture and a null caption, or kNone and a caption to draw in its
// place. Two commands may share a picture, as HostReconnect and ViewRefresh do.
constexpr CommandPicture kPictures[] = {
    {ftpcommand::HostNew, QStyle::SP_FileIcon, nullptr},
    {ftpcommand::HostOpen, QStyle::SP_DialogOpenButton, nullptr},
    {ftpcommand::HostSave, QStyle::SP_DialogSaveButton, nullptr},
    {ftpcommand::HostConnect, QStyle::SP_DriveNetIcon, nullptr},
    {ftpcommand::HostDisconnect, QStyle::SP_DialogCloseButton, nullptr},
    {ftpcommand::HostReconnect, QStyle::SP_BrowserReload, nullptr},
    {ftpcommand::HostRunScript, QStyle::SP_MediaPlay, nullptr},
    {ftpcommand::EditCut, kNone, "\u2702"},
    {ftpcommand::EditCopy, kNone, "Cp"},
    {ftpcommand::EditPaste, kNone, "Ps"},
    {ftpcommand::EditDelete, QStyle::SP_TrashIcon, nullptr},
    {ftpcommand::EditUndo, QStyle::SP_ArrowBack, nullptr},
    {ftpcommand::ActionDownload, QStyle::SP_ArrowDown, nullptr},
    {ftpcommand::ActionUpload, QStyle::SP_ArrowUp, nullptr},
    {ftpcommand::ActionView, QStyle::SP_FileDialogContentsView, nullptr},
    {ftpcommand::ActionRun, QStyle::SP_CommandLink, nullptr},
    {ftpcommand::ActionCommand, kNone, ">_"},
    {ftpcommand::ActionTransferMode, kNone, "AB"},
    {ftpcommand::ActionPasv, kNone, "PV"},
    {ftpcommand::ActionStop, QStyle::SP_BrowserStop, nullptr},
    {ftpcommand::ActionNewFolder, QStyle::SP_FileDialogNewFolder, nullptr},
    {ftpcommand::ViewRefresh, QStyle::SP_BrowserReload, nullptr},
    {ftpcommand::ViewLogFiles, QStyle::SP_FileDialogDetailedView, nullptr},
    {ftpcommand::ViewSynchronise, kNone, "\u21c4"},
};

} // namespace

QIcon Image(std::int32_t command, const QStyle* style, const QSize& size)
{
    return CommandPictureIcon(kPictures, command, style, size);
}

// Zeros are dropped, so positions shift: for the ids 5, 0, 7 the result has two icons, and the
// icon of 7 is at index 1. A caller that pairs icons with commands must skip the zeros as well.
QList<QIcon> Images(const std::vector<std::int32_t>& commands, const QStyle* style,
                    const QSize& size)
{
    QList<QIcon> images;
    for (std::int32_t command : commands) {
        if (command != 0)
            images.append(Image(command, style, size));
    }
    return images;
}

// Zeros keep their place as null icons, so the result is as long as the table and shares its
// indexes: for 5, 0, 7 the icon of 7 is at index 2.
QList<QIcon> TableImages(const std::vector<std::int32_t>& table, const QStyle* style,
                         const QSize& size)
{
    QList<QIcon> images;
    for (std::int32_t command : table)
        images.append(command == 0 ? QIcon() : Image(command, style, size));
    return images;
}

} // namespace FtpCommandImages
