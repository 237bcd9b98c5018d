#include "orvaneftp/ui/FtpCommandImages.h"

#include "common/ui/CaptionIcon.h"

namespace FtpCommandImages {

namespace {

constexpr auto kNone = CommandPicture::kNoStandard;
constexpr CommandPicture kPictures[] = {
    {30024, QStyle::SP_FileIcon, nullptr},
    {30025, QStyle::SP_DialogOpenButton, nullptr},
    {30026, QStyle::SP_DialogSaveButton, nullptr},
    {32865, QStyle::SP_DriveNetIcon, nullptr},
    {32774, QStyle::SP_DialogCloseButton, nullptr},
    {32772, QStyle::SP_BrowserReload, nullptr},
    {32840, QStyle::SP_MediaPlay, nullptr},
    {57635, kNone, "\u2702"},
    {57634, kNone, "Cp"},
    {57637, kNone, "Ps"},
    {32809, QStyle::SP_TrashIcon, nullptr},
    {57643, QStyle::SP_ArrowBack, nullptr},
    {32798, QStyle::SP_ArrowDown, nullptr},
    {32797, QStyle::SP_ArrowUp, nullptr},
    {32876, QStyle::SP_FileDialogContentsView, nullptr},
    {32811, QStyle::SP_CommandLink, nullptr},
    {32846, kNone, ">_"},
    {32863, kNone, "AB"},
    {32868, kNone, "PV"},
    {32821, QStyle::SP_BrowserStop, nullptr},
    {32814, QStyle::SP_FileDialogNewFolder, nullptr},
    {32800, QStyle::SP_BrowserReload, nullptr},
    {32844, QStyle::SP_FileDialogDetailedView, nullptr},
    {32873, kNone, "\u21c4"},
};

} // namespace

QIcon Image(std::int32_t command, const QStyle* style, const QSize& size)
{
    return CommandPictureIcon(kPictures, command, style, size);
}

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

QList<QIcon> TableImages(const std::vector<std::int32_t>& table, const QStyle* style,
                         const QSize& size)
{
    QList<QIcon> images;
    for (std::int32_t command : table)
        images.append(command == 0 ? QIcon() : Image(command, style, size));
    return images;
}

} // namespace FtpCommandImages
