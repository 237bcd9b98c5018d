/*
 * Shows the synchroniser's comparison as a list with local columns on the left, an action picture
 * in the middle, and remote columns and the result on the right. SetRow puts a row's texts,
 * colours and picture into an item, and SelectedRows gives the chosen row numbers back. Both
 * identify a row by its position, so the items must keep the order in which they were added.
 */
#include "orvaneftp/ui/CSyncListCtrl.h"

#include "orvaneftp/ui/CSyncListHdr.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Red is in the high byte: 0xFF8000 gives 255, 128, 0.
QColor FromRgb(uint32_t rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// An arrow across the image; towards the local side (left) for a download.
void DrawArrow(QPainter& painter, bool towardsLocal, const QColor& colour)
{
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft runs between x 3 and 17 at height 8 of the 20 by 16 image. The two strokes of the
    // head start at the tip and go back 5 pixels, to 8 or 12, and 5 up and down, to 3 and 13.
    const int tip = towardsLocal ? 3 : 17;
    const int tail = towardsLocal ? 17 : 3;
    const int back = towardsLocal ? 8 : 12;
    painter.drawLine(tail, 8, tip, 8);
    painter.drawLine(tip, 8, back, 3);
    painter.drawLine(tip, 8, back, 13);
}

void DrawFolder(QPainter& painter, int x, const QColor& colour)
{
    painter.setPen(QPen(colour.darker(150), 1));
    painter.setBrush(colour);
    // The body is 9 wide, so a folder at x 1 fills the left half of the image and one at x 10 the
    // right half; the small rectangle above it is the tab.
    painter.drawRect(x, 5, 9, 7);
    painter.drawRect(x, 3, 4, 2);
}

} // namespace

CSyncListCtrl::CSyncListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("1005"));
    setHeader(new CSyncListHdr(this));
    setColumnCount(kColumns);
    setHeaderLabels({QStringLiteral("Local Name"), QStringLiteral("Local Size"),
                     QStringLiteral("Local Time"), QString(), QStringLiteral("Remote Name"),
                     QStringLiteral("Remote Size"), QStringLiteral("Remote Time"),
                     QStringLiteral("Result")});
    setRootIsDecorated(false);
    // Lets the view take the height of one row for the others, which keeps long lists quick to lay
    // out.
    setUniformRowHeights(true);
    // Sorting would move items away from the row numbers that SetRow and SelectedRows work with.
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(20, 16));
    setTextElideMode(Qt::ElideRight);
}

// Draws the picture for an image number on a transparent ground. Blue arrows stand for work to do,
// grey ones for a direction not taken; a number without a case of its own ends up as the red
// cross.
QIcon CSyncListCtrl::ActionImage(int image)
{
    QPixmap pixmap(20, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(160, 160, 160);
    switch (image) {
    case 0: // equal
        painter.setPen(QPen(QColor(0, 160, 0), 2));
        painter.drawLine(5, 6, 15, 6);
        painter.drawLine(5, 10, 15, 10);
        break;
    case CSynchroniser::kImageDownload:
        DrawArrow(painter, true, QColor(0, 120, 215));
        break;
    case CSynchroniser::kImageUpload:
        DrawArrow(painter, false, QColor(0, 120, 215));
        break;
    case 3: // no download
        DrawArrow(painter, true, grey);
        break;
    case 4: // no upload
        DrawArrow(painter, false, grey);
        break;
    case CSynchroniser::kImageMakeLocal:
        DrawFolder(painter, 1, QColor(240, 200, 80));
        DrawArrow(painter, true, QColor(0, 120, 215));
        break;
    case CSynchroniser::kImageMakeRemote:
        DrawFolder(painter, 10, QColor(240, 200, 80));
        DrawArrow(painter, false, QColor(0, 120, 215));
        break;
    case 7:
        DrawFolder(painter, 1, grey);
        break;
    case 8:
        DrawFolder(painter, 10, grey);
        break;
    case 9: { // done
        painter.setPen(QPen(QColor(0, 0, 255), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(5, 8);
        tick.lineTo(9, 12);
        tick.lineTo(16, 3);
        painter.drawPath(tick);
        break;
    }
    default: // failed
        painter.setPen(QPen(QColor(255, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(5, 3, 15, 13);
        painter.drawLine(15, 3, 5, 13);
        break;
    }
    // The painter must let go of the pixmap before the icon is made from it.
    painter.end();
    return QIcon(pixmap);
}

QString CSyncListCtrl::ActionText(int image)
{
    switch (image) {
    case CSynchroniser::kImageDownload:
        return QStringLiteral("File will be downloaded");
    case CSynchroniser::kImageUpload:
        return QStringLiteral("File will be uploaded");
    case CSynchroniser::kImageMakeLocal:
        return QStringLiteral("Local folder will be created");
    case CSynchroniser::kImageMakeRemote:
        return QStringLiteral("Remote folder will be created");
    default:
        return QStringLiteral("No action needed");
    }
}

void CSyncListCtrl::SetRow(int index, const CSynchroniser::Row& row, const CSynchroniser::Style& style)
{
    QTreeWidgetItem* item = topLevelItem(index);
    // An index past the end appends one item at the end, whatever its number: with 3 rows, index 5
    // would land at 3. New rows must therefore be set in ascending order without gaps.
    if (item == nullptr) {
        item = new QTreeWidgetItem;
        addTopLevelItem(item);
    }
    const QColor colours[3] = {FromRgb(style.localColour), FromRgb(style.remoteColour),
                               FromRgb(style.resultColour)};
    for (int column = 0; column < kColumns; ++column) {
        if (column == kActionColumn)
            continue;
        item->setText(column, row.columns[column]);
        // Columns before the action column take the local colour, those after it up to 6 the
        // remote one, and column 7 the result colour.
        item->setForeground(column, colours[column < kActionColumn ? 0 : column < 7 ? 1 : 2]);
    }
    item->setIcon(kActionColumn, ActionImage(style.image));
    // The number is stored beside the icon because it cannot be read back from the picture.
    item->setData(kActionColumn, Qt::UserRole, style.image);
    item->setData(0, kCodeRole, row.code);
    const QString tip = ActionText(style.image);
    for (int column = 0; column < kColumns; ++column)
        item->setToolTip(column, tip);
}

std::vector<int> CSyncListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : selectedItems())
        rows.push_back(indexOfTopLevelItem(item));
    // The selection is not handed over in row order; sorting gives callers ascending positions
    // from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}
