/*
 * Draws short captions as icons, and picks a command's icon from a table: the style's standard
 * picture where one is named, otherwise the drawn caption.
 */
#include "common/ui/CaptionIcon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

QIcon CaptionIcon(const QString& text, const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    // One character has room at 12 pixels; longer captions drop to 9 to fit the default 16 by 15.
    font.setPixelSize(text.size() > 1 ? 9 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::ButtonText));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

QIcon CommandPictureIcon(std::span<const CommandPicture> table, std::int32_t command,
                         const QStyle* style, const QSize& size)
{
    for (const CommandPicture& picture : table) {
        if (picture.command != command)
            continue;
        // Without a style, an entry that names a standard picture falls back to its caption too.
        if (picture.standard != CommandPicture::kNoStandard && style != nullptr)
            return style->standardIcon(picture.standard);
        return CaptionIcon(QString::fromUtf8(picture.caption != nullptr ? picture.caption : ""),
                           size);
    }
    return QIcon();
}
