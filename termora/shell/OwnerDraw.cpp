#include "termora/shell/OwnerDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace ownerdraw {

namespace {

// Exclusive edges of a rectangle.
int rightOf(const QRect& r)
{
    return r.left() + r.width();
}

int bottomOf(const QRect& r)
{
    return r.top() + r.height();
}

// A one-pixel line from (x1, y) to (x2, y) or (x, y1) to (x, y2), both ends included.
void hline(QPainter& painter, int x1, int x2, int y, const QColor& colour)
{
    if (x2 >= x1)
        painter.fillRect(QRect(x1, y, x2 - x1 + 1, 1), colour);
}

void vline(QPainter& painter, int x, int y1, int y2, const QColor& colour)
{
    if (y2 >= y1)
        painter.fillRect(QRect(x, y1, 1, y2 - y1 + 1), colour);
}

} // namespace

void DrawBorder3d(QPainter& painter, QRect& rect, const QColor& outerTopLeft,
                  const QColor& outerBottomRight, const QColor& innerTopLeft,
                  const QColor& innerBottomRight)
{
    const int left = rect.left();
    const int top = rect.top();
    const int right = rightOf(rect);
    const int bottom = bottomOf(rect);
    // Outer: along the top from the right, down the left; then along the bottom and up the right.
    hline(painter, left + 1, right - 1, top, outerTopLeft);
    vline(painter, left, top, bottom - 2, outerTopLeft);
    hline(painter, left, right - 2, bottom - 1, outerBottomRight);
    vline(painter, right - 1, top, bottom - 1, outerBottomRight);
    // Inner, one pixel in.
    hline(painter, left + 2, right - 2, top + 1, innerTopLeft);
    vline(painter, left + 1, top + 1, bottom - 3, innerTopLeft);
    hline(painter, left + 1, right - 3, bottom - 2, innerBottomRight);
    vline(painter, right - 2, top + 1, bottom - 2, innerBottomRight);
    rect.adjust(2, 2, -2, -2);
}

void DrawFrame3d(QPainter& painter, QRect& rect, bool sunken, bool noFill, const QColor* fill,
                 const QPalette& palette)
{
    const QColor hi = palette.color(QPalette::Light);
    const QColor sh = palette.color(QPalette::Dark);
    const QColor lt = palette.color(QPalette::Midlight);
    const QColor dk = palette.color(QPalette::Shadow);
    if (sunken)
        DrawBorder3d(painter, rect, sh, hi, dk, lt);
    else
        DrawBorder3d(painter, rect, lt, dk, hi, sh);
    if (!noFill)
        painter.fillRect(rect, fill ? *fill : palette.color(QPalette::Button));
}

void DrawButtonFace(QPainter& painter, QRect& rect, unsigned state, const QColor* fill,
                    const QPalette& palette)
{
    const QColor hi = palette.color(QPalette::Light);
    const QColor sh = palette.color(QPalette::Dark);
    const QColor lt = palette.color(QPalette::Midlight);
    const QColor dk = palette.color(QPalette::Shadow);
    const bool selected = (state & kSelected) != 0;
    const bool focused = (state & kFocus) != 0;
    if (selected && focused) {
        DrawBorder3d(painter, rect, dk, dk, sh, sh);
    } else if (selected) {
        DrawBorder3d(painter, rect, dk, hi, sh, lt);
    } else {
        if (focused) {
            // The default-button frame in the painter's own pen and brush.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            rect.adjust(1, 1, -1, -1);
        }
        DrawBorder3d(painter, rect, hi, dk, lt, sh);
    }
    painter.fillRect(rect, fill ? *fill : palette.color(QPalette::Button));
    if (focused) {
        const QRect focusRect = rect.adjusted(2, 2, -2, -2);
        if (focusRect.isValid()) {
            painter.save();
            painter.setPen(QPen(palette.color(QPalette::ButtonText), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(focusRect.adjusted(0, 0, -1, -1));
            painter.restore();
        }
    }
}

void DrawArrow(QPainter& painter, const QRect& button, unsigned state, QPolygon& points,
               const QRect& box, const QPalette& palette)
{
    const bool disabled = (state & kDisabled) != 0;
    const int dx = button.left() + (button.width() - box.width()) / 2 + (disabled ? 1 : 0);
    const int dy = button.top() + (button.height() - box.height()) / 2 + (disabled ? 1 : 0);
    points.translate(dx, dy);
    painter.save();
    if (!disabled) {
        const QColor text = palette.color(QPalette::ButtonText);
        painter.setPen(text);
        painter.setBrush(text);
        painter.drawPolygon(points);
    } else {
        const QColor hi = palette.color(QPalette::Light);
        const QColor sh = palette.color(QPalette::Dark);
        painter.setPen(hi);
        painter.setBrush(hi);
        painter.drawPolygon(points);
        points.translate(-1, -1);
        painter.setPen(sh);
        painter.setBrush(sh);
        painter.drawPolygon(points);
    }
    painter.restore();
}

QColor GradientRowColour(const QColor& colour, int y, int height)
{
    // 256 steps over the height: 256 rows take each step once, 512 rows each step twice.
    const int step = height > 0 ? std::min((y * 256) / height, 255) : 0;
    return QColor(std::max(colour.red() - step, 0), std::max(colour.green() - step, 0),
                  std::max(colour.blue() - step, 0));
}

void FillGradient(QPainter& painter, const QColor& colour, const QRect& rect,
                  const QRect* leaveOut)
{
    const int height = rect.height();
    const int right = rightOf(rect);
    for (int y = 0; y < height; ++y) {
        const QColor row = GradientRowColour(colour, y, height);
        const int top = rect.top() + y;
        if (leaveOut && y >= leaveOut->top() && y < bottomOf(*leaveOut)) {
            if (leaveOut->left() > rect.left())
                painter.fillRect(QRect(rect.left(), top, leaveOut->left() - rect.left(), 1), row);
            if (right > rightOf(*leaveOut))
                painter.fillRect(QRect(rightOf(*leaveOut), top, right - rightOf(*leaveOut), 1),
                                 row);
        } else {
            painter.fillRect(QRect(rect.left(), top, rect.width(), 1), row);
        }
    }
}

QFont BigCaptionFont(const QRect& rect)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(std::max(rect.height() / 6, 1));
    font.setBold(true);
    font.setItalic(true);
    return font;
}

void DrawBigCaption(QPainter& painter, const QRect& rect, const QString& text,
                    const QColor& colour)
{
    painter.save();
    const QFont font = BigCaptionFont(rect);
    painter.setFont(font);
    const QRect measured =
        QFontMetrics(font).boundingRect(rect, Qt::AlignHCenter | Qt::TextWordWrap, text);
    QRect target = rect;
    target.setTop(rect.top() + (rect.height() - measured.height()) / 2);
    painter.setPen(colour);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(target, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.restore();
}

} // namespace ownerdraw
