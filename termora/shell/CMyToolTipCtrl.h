#pragma once
// The view's tooltip control: rectangles of a window registered as tools, each with an id and a
// text. The 3270 and 5250 painting add one per field attribute cell so that hovering over it
// explains the field; the view asks for the text at the pointer when a tooltip is due.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class CMyToolTipCtrl
{
public:
    struct Tool
    {
        QPointer<QWidget> window; // null for a tool of no window
        QString text;
        QRect rect; // the window's coordinates
        std::uint32_t id = 0;
    };

    // Registers a rectangle of the window as a tool.
    void AddRectTool(QWidget* window, const QString& text, const QRect& rect, std::uint32_t id);
    // Drops every tool.
    void Clear() { m_tools.clear(); }

    // The text of the last tool added that covers the point of the window; empty where none does.
    QString TextAt(const QWidget* window, const QPoint& point) const;
    const std::vector<Tool>& Tools() const { return m_tools; }

private:
    std::vector<Tool> m_tools;
};
