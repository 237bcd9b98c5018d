#pragma once
// The pictures of Orvaneftp's commands, as its toolbar and its menus show them: the style's
// standard picture where one fits, else a short caption. One picture per command id; none for a
// command outside the toolbar's vocabulary.

#include <QIcon>
#include <QList>

#include <cstdint>
#include <vector>

class QStyle;

namespace FtpCommandImages {

QIcon Image(std::int32_t command, const QStyle* style, const QSize& size = QSize(16, 15));
// The pictures of the commands, one for each that is not 0 (a separator), in order.
QList<QIcon> Images(const std::vector<std::int32_t>& commands, const QStyle* style,
                    const QSize& size = QSize(16, 15));

// One picture per table position, an empty one where the table holds 0.
QList<QIcon> TableImages(const std::vector<std::int32_t>& table, const QStyle* style,
                         const QSize& size);

} // namespace FtpCommandImages
