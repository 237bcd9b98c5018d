#pragma once
// The session tab control: a tab bar above or below the terminal view, one tab per open session
// while two or more are open.
//
// The view is a child of this control and fills the display area; the tab bar takes the keyboard
// focus never, so keys stay with the view. Tabs carry the session titles, their tooltips the
// profile names. A tab picked by the user is reported through the selection callback with its
// index (the open sessions counted in slot order); tabs selected by the program report nothing.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QTabBar;
class QVBoxLayout;

class SessionTabs : public QWidget
{
public:
    // One tab: the text (session title), the tooltip (profile name), the command id of its tool
    // (menuid::SessionWindowBase + session number).
    struct Tab
    {
        QString title;
        QString tip;
        int toolId = 0;
    };

    SessionTabs(bool tabsAbove, QWidget* parent = nullptr);

    // Places the view in the display area (the previous one is only taken out).
    void SetView(QWidget* view);
    QWidget* View() const { return m_view; }

    // Deletes all tabs; with two or more sessions, one tab per session in the order given.
    void Rebuild(const std::vector<Tab>& tabs);
    // Selects a tab without reporting it.
    void Select(int index);
    // Sets or clears the highlight of a tab (a session with news that is not shown).
    void SetHighlight(int index, bool on);
    bool IsHighlighted(int index) const;

    int Count() const;
    int CurrentIndex() const;
    QString TabText(int index) const;
    QString TabTip(int index) const;
    QTabBar* Bar() const { return m_bar; }

    std::function<void(int index)> onSelected;

private:
    QTabBar* m_bar;
    QVBoxLayout* m_layout;
    QWidget* m_view = nullptr;
    bool m_reporting = true;
    std::vector<bool> m_highlighted;
};
