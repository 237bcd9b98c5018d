/*
 * Paints each header section by hand instead of leaving it to the style, taking the titles from
 * the model, so the colours are the same under every style.
 */
#include "orvaneftp/ui/CSyncListHdr.h"

#include <QPainter>

CSyncListHdr::CSyncListHdr(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Background());
    colours.setColor(QPalette::Button, Background());
    setPalette(colours);
    setAutoFillBackground(true);
}

void CSyncListHdr::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, Background());
    painter->setPen(palette().color(QPalette::Mid));
    // A one-pixel outline is drawn one pixel past the rectangle's width and height, so the
    // rectangle is shrunk to keep it inside the section.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(QColor(0, 0, 255));
    const QString title = model() != nullptr
                              ? model()->headerData(logicalIndex, orientation()).toString()
                              : QString();
    // The 8 pixels are the two side margins of 4: a section 100 wide elides its title to 92.
    painter->drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      fontMetrics().elidedText(title, Qt::ElideRight, rect.width() - 8));
    painter->restore();
}
