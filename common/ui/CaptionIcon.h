#pragma once
// Pictures for buttons and menu items: a short caption drawn in the palette's button text colour,
// bold, on a transparent ground, for a command that has no picture of its own; and a program's
// table of command pictures, each the style's standard picture or such a caption.

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStyle>

#include <cstdint>
#include <span>

QIcon CaptionIcon(const QString& text, const QSize& size = QSize(16, 15));

struct CommandPicture
{
    static constexpr QStyle::StandardPixmap kNoStandard = QStyle::SP_CustomBase;

    std::int32_t command;
    QStyle::StandardPixmap standard; // kNoStandard: the caption
    const char* caption;
};

// The picture the table gives the command; null when the table has none for it.
QIcon CommandPictureIcon(std::span<const CommandPicture> table, std::int32_t command,
                         const QStyle* style, const QSize& size = QSize(16, 15));
