/*
 * Keeps the log in a vector and paints the rows that meet the viewport; the vertical scroll bar
 * counts rows, the horizontal one pixels. AddLine stores a line and leaves the view to a timer,
 * whose Refresh sets the scroll ranges and decides whether to follow the end. Mouse and keys share
 * m_anchor, the fixed end of a range, and m_current, its moving end, while the selection itself is
 * a flag in each line.
 */
#include "orvaneftp/ui/COutputList.h"

#include "orvaneftp/ui/COutputLineDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <utility>

namespace {

QFont BoldOf(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

COutputList::COutputList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    QObject::connect(&m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
    MeasureFont();
}

void COutputList::AddLine(int kind, const QString& text)
{
    m_lines.push_back({text, kind, false});
    // The timer is started only when idle: restarting it for each line would put the refresh off
    // for as long as lines keep coming.
    if (!m_refresh.isActive())
        m_refresh.start();
}

const COutputList::Line* COutputList::item(int row) const
{
    // The pointer leads into the vector, so it holds only until the next AddLine or clear.
    return row >= 0 && row < count() ? &m_lines[size_t(row)] : nullptr;
}

int COutputList::LineKind(int row) const
{
    const Line* line = item(row);
    return line == nullptr ? 0 : line->kind;
}

QRect COutputList::RowRect(int row) const
{
    // With the scroll bar at 10 and rows 16 high, row 12 lies at y = 32 and row 8 at -32, above
    // the viewport.
    return QRect(0, (row - verticalScrollBar()->value()) * m_rowHeight, viewport()->width(), m_rowHeight);
}

void COutputList::clear()
{
    m_lines.clear();
    // Without this reset a Shift click in the refilled log would extend from a row of the old one.
    m_anchor = -1;
    m_current = -1;
    UpdateScrollBars();
    viewport()->update();
}

void COutputList::ScrollToEnd()
{
    // Only noted here, because the scroll range may not count the newest lines until Refresh runs.
    m_toEnd = true;
    if (!m_refresh.isActive())
        m_refresh.start();
}

void COutputList::CopySelection() const
{
    const bool any = std::any_of(m_lines.begin(), m_lines.end(), [](const Line& line) { return line.selected; });
    QStringList lines;
    for (const Line& line : m_lines) {
        if (!any || line.selected)
            lines << line.content;
    }
    QApplication::clipboard()->setText(lines.join(u'\n'));
}

void COutputList::Refresh()
{
    // The scroll bar still stands where the lines that came since the last refresh were not
    // counted: at its end, the last line was in view.
    QScrollBar* bar = verticalScrollBar();
    // The exchange stands left of || so that each refresh uses up the request, wherever the bar
    // is.
    const bool follow = std::exchange(m_toEnd, false) || bar->value() >= bar->maximum();
    UpdateScrollBars();
    if (follow)
        bar->setValue(bar->maximum());
    viewport()->update();
}

void COutputList::UpdateScrollBars()
{
    const int page = PageRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    // The maximum is the first row of the last full page: 100 lines at 30 a page give 70, and 20
    // lines give 0.
    vertical->setRange(0, std::max(0, count() - page));
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(6);
    horizontal->setPageStep(std::max(1, width));
    horizontal->setRange(0, std::max(0, kLineWidth - width));
}

void COutputList::MeasureFont()
{
    // Both weights are measured because summaries are bold and all rows share one height.
    m_rowHeight = std::max(QFontMetrics(font()).height(), QFontMetrics(BoldOf(font())).height()) + 2;
}

int COutputList::PageRows() const
{
    // At least 1, so that paging still moves in a viewport lower than one row.
    return std::max(1, viewport()->height() / m_rowHeight);
}

int COutputList::RowAt(int y) const
{
    if (m_lines.empty())
        return -1;
    // Integer division drops towards zero, so points above the viewport are rounded the other way:
    // with rows 16 high, y = -1 and y = -16 give -1, and y = -17 gives -2. A drag past the top
    // thus reaches rows out of view.
    const int offset = y >= 0 ? y / m_rowHeight : -((m_rowHeight - 1 - y) / m_rowHeight);
    return std::clamp(verticalScrollBar()->value() + offset, 0, count() - 1);
}

void COutputList::EnsureVisible(int row)
{
    // The range is renewed first, since setValue would hold a row added after the last refresh to
    // the old maximum. For row 50 and a page of 30, the bar goes to 21, which makes row 50 the
    // last full one.
    UpdateScrollBars();
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + PageRows())
        bar->setValue(row - PageRows() + 1);
}

void COutputList::SelectOnly(int row)
{
    for (Line& line : m_lines)
        line.selected = false;
    m_lines[size_t(row)].selected = true;
}

void COutputList::SelectRange(int from, int to)
{
    const int low = std::min(from, to), high = std::max(from, to);
    for (int row = 0; row < count(); ++row)
        m_lines[size_t(row)].selected = row >= low && row <= high;
}

void COutputList::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    const int left = horizontalScrollBar()->value();
    // The row starts at -left, so the added offset lets the background of a selected line reach
    // the right edge even in a viewport wider than kLineWidth.
    const int width = std::max(kLineWidth, viewport()->width() + left);
    int y = 0;
    for (int row = verticalScrollBar()->value(); row < count() && y < viewport()->height(); ++row) {
        const Line& line = m_lines[size_t(row)];
        const QRect rect(-left, y, width, m_rowHeight);
        COutputLineDelegate::Paint(painter, rect, font(), line.kind, line.content, line.selected);
        if (row == m_current && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            // The frame spans the viewport and not the row, so both its ends stay in view at any
            // horizontal position.
            focus.rect = QRect(0, y, viewport()->width(), m_rowHeight);
            focus.backgroundColor = line.selected ? QColor(Qt::black) : QColor(Qt::white);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
        y += m_rowHeight;
    }
}

void COutputList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Refresh, and not just new ranges, so that a log standing at its end stays there when the
    // page shrinks.
    Refresh();
}

void COutputList::scrollContentsBy(int, int)
{
    viewport()->update();
}

void COutputList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int y = int(event->position().y());
    const int row = RowAt(y);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // RowAt gives the last row for a point below it, so the row's bottom edge tells the two apart:
    // with 3 rows of 16 and the bar at 0, y = 60 gives row 2, which ends at 48.
    if (row < 0 || y >= (row - verticalScrollBar()->value() + 1) * m_rowHeight) {
        // Below the last line: nothing is picked.
        if (!(modifiers & Qt::ControlModifier))
            for (Line& line : m_lines)
                line.selected = false;
    } else if ((modifiers & Qt::ShiftModifier) && m_anchor >= 0) {
        // The anchor stays put, so a further Shift click spans anew from the same row.
        SelectRange(m_anchor, row);
        m_current = row;
    } else if (modifiers & Qt::ControlModifier) {
        m_lines[size_t(row)].selected = !m_lines[size_t(row)].selected;
        m_anchor = m_current = row;
    } else {
        SelectOnly(row);
        m_anchor = m_current = row;
    }
    viewport()->update();
}

void COutputList::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_anchor < 0 || (event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const int row = RowAt(int(event->position().y()));
    // Movement within one row changes nothing; -1 means the log was emptied during the drag.
    if (row < 0 || row == m_current)
        return;
    SelectRange(m_anchor, row);
    m_current = row;
    EnsureVisible(row);
    viewport()->update();
}

void COutputList::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        for (Line& line : m_lines)
            line.selected = true;
        viewport()->update();
        return;
    }
    // With no current row this is -1: Down leads to 0, and Up to -2, which the clamp below brings
    // to 0.
    int row = m_current;
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_PageUp:
        row -= PageRows();
        break;
    case Qt::Key_PageDown:
        row += PageRows();
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = count() - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Has to precede the clamp, whose upper bound would be -1 without lines, below its lower one.
    if (m_lines.empty())
        return;
    row = std::clamp(row, 0, count() - 1);
    if ((event->modifiers() & Qt::ShiftModifier) && m_anchor >= 0) {
        SelectRange(m_anchor, row);
    } else {
        SelectOnly(row);
        m_anchor = row;
    }
    m_current = row;
    EnsureVisible(row);
    viewport()->update();
}

void COutputList::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Measured before the scroll bars are set, because the page size is divided by the row
        // height.
        MeasureFont();
        UpdateScrollBars();
        viewport()->update();
    }
}
