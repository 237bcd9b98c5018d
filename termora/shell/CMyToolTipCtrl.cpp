/*
 * Stores tooltip rectangles in the order added and searches them backwards, so the newest of
 * overlapping tools answers.
 */
#include "termora/shell/CMyToolTipCtrl.h"

void CMyToolTipCtrl::AddRectTool(QWidget* window, const QString& text, const QRect& rect,
                                 std::uint32_t id)
{
    m_tools.push_back(Tool {window, text, rect, id});
}

QString CMyToolTipCtrl::TextAt(const QWidget* window, const QPoint& point) const
{
    for (auto it = m_tools.rbegin(); it != m_tools.rend(); ++it) {
        // Once its window is destroyed, a tool's QPointer is null and matches only a null window.
        if (it->window.data() == window && it->rect.contains(point))
            return it->text;
    }
    return QString();
}
