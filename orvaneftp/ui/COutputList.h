#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>
#include <QTimer>

#include <vector>

// The output log of one session slot: every line the session logs, coloured and indented by its
// kind, one row of fixed height and width each, selectable (click, Shift, Ctrl, the arrow and
// page keys, Ctrl+A) and copied as text.
//
// A line costs the same however long the log has grown: the lines are kept in a plain list, only
// the rows in view are painted, and the view catches up with the lines that came at most every
// kRefreshMs (a transfer of many small files logs lines far faster than anyone reads them, and
// a repaint for each would cost more than the transfer). A new line scrolls the list to its end
// only while the last line was in view, so a user who scrolled up to read keeps his place.
class COutputList : public QAbstractScrollArea
{
public:
    static constexpr int kRefreshMs = 40;
    // The width of a row: the horizontal scroll bar reaches a line's text up to there.
    static constexpr int kLineWidth = 2000;

    struct Line
    {
        QString text() const { return content; }
        QString content;
        int kind = 0;
        bool selected = false;
    };

    explicit COutputList(QWidget* parent = nullptr);

    void AddLine(int kind, const QString& text);
    int count() const { return int(m_lines.size()); }
    // The line of a row, or null past the end.
    const Line* item(int row) const;
    int LineKind(int row) const;
    // Where a row is in the viewport as the view stands (outside it when not in view).
    QRect RowRect(int row) const;
    void clear();
    // The log goes to its last line when the view next catches up.
    void ScrollToEnd();
    // Copies the selected lines (all when none is selected) to the clipboard.
    void CopySelection() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The scroll bars and the rows in view brought up to the lines.
    void Refresh();
    void UpdateScrollBars();
    void MeasureFont();
    int PageRows() const;
    // The row under a point of the viewport, kept within the lines; -1 without lines.
    int RowAt(int y) const;
    void EnsureVisible(int row);
    void SelectOnly(int row);
    void SelectRange(int from, int to);

    std::vector<Line> m_lines;
    QTimer m_refresh;
    bool m_toEnd = false;
    int m_rowHeight = 1;
    // Where a Shift selection starts, and the row the keys move.
    int m_anchor = -1;
    int m_current = -1;
};
