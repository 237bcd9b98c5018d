/*
 * A label that paints its own text, shortened to the current width on each paint. The stored text
 * stays whole, so a wider pane shows more of it again.
 */
#include "termora/shell/StatusBarPane.h"

#include <QPainter>
#include <QStyle>

StatusBarPane::StatusBarPane(QWidget* parent) : QLabel(parent)
{
    // Texts come from hosts and scripts: never markup.
    setTextFormat(Qt::PlainText);
}

QString StatusBarPane::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize StatusBarPane::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + margins.left()
                     + margins.right(),
                 QLabel::minimumSizeHint().height());
}

void StatusBarPane::paintEvent(QPaintEvent* /*event*/)
{
    // QLabel's own painting is not called, because it would draw the full text; the frame must
    // therefore be drawn here.
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}
