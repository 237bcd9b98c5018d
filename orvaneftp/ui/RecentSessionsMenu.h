#pragma once
// The recent sessions in a menu: each time the menu opens, numbered items for the list's entries
// stand where the "Recent sessions" item is, which shows (disabled, with its own text) only while
// the list is empty. Choosing an item runs its command (ftpcommand::FirstRecentSession + entry).

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class CRecentSessionList;
class QAction;
class QMenu;

class RecentSessionsMenu : public QObject
{
public:
    RecentSessionsMenu(QMenu& menu, QAction& placeholder, CRecentSessionList& list,
                       std::function<void(std::uint32_t)> open);

    void UpdateMenu();
    const QList<QAction*>& Items() const { return m_items; }

private:
    QMenu& m_menu;
    QAction& m_placeholder;
    CRecentSessionList& m_list;
    std::function<void(std::uint32_t)> m_open;
    QString m_savedText;
    bool m_saved = false;
    QList<QAction*> m_items;
};
