/*
 * Rebuilds a menu's recent-session items whenever the menu is about to show: the constructor ties
 * UpdateMenu to that signal, and an item chosen later hands its command to the callback.
 */
#include "orvaneftp/ui/RecentSessionsMenu.h"

#include "orvaneftp/engine/app/CRecentSessionList.h"

#include <QAction>
#include <QMenu>

RecentSessionsMenu::RecentSessionsMenu(QMenu& menu, QAction& placeholder,
                                       CRecentSessionList& list,
                                       std::function<void(std::uint32_t)> open)
    : QObject(&menu), m_menu(menu), m_placeholder(placeholder), m_list(list),
      m_open(std::move(open))
{
    QObject::connect(&m_menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
}

void RecentSessionsMenu::UpdateMenu()
{
    if (!m_saved) {
        m_savedText = m_placeholder.text();
        m_saved = true;
    }
    for (QAction* item : std::as_const(m_items)) {
        m_menu.removeAction(item);
        // The action lives on until the event loop runs again, so an update reached from its own
        // triggered signal does not destroy the sender.
        item->deleteLater();
    }
    m_items.clear();
    const auto entries = m_list.MenuItems();
    m_placeholder.setVisible(entries.empty());
    if (entries.empty()) {
        m_placeholder.setText(m_savedText);
        m_placeholder.setEnabled(false);
        return;
    }
    for (const auto& [command, text] : entries) {
        auto* item = new QAction(text, &m_menu);
        item->setData(command);
        const std::uint32_t chosen = command;
        QObject::connect(item, &QAction::triggered, this, [this, chosen] {
            if (m_open)
                m_open(chosen);
        });
        // Inserting before the placeholder, hidden or not, keeps the entries in list order.
        m_menu.insertAction(&m_placeholder, item);
        m_items << item;
    }
}
