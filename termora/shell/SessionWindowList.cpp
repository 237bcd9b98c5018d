/*
 * Keeps the Host menu's session entries in step with the slot table. Rebuild takes the old entries
 * out and adds new ones, and UpdateEntries refreshes those already there. Both recognise an entry
 * solely by the command id in its action data, so an action without data is left alone.
 */
#include "termora/shell/SessionWindowList.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/shell/SessionSlotTable.h"

#include <QAction>
#include <QMenu>
#include <vector>

QString SessionWindowList::EntryText(int number, const QString& name)
{
    if (number <= 9)
        return QStringLiteral("&%1 %2").arg(number).arg(name);
    return QStringLiteral("%1 %2").arg(number).arg(name);
}

std::uint32_t SessionWindowList::CommandOf(const QAction* action)
{
    // An action without data gives an invalid variant, which reads as 0 and so lies below
    // kFirstEntry.
    return action ? action->data().toUInt() : 0;
}

void SessionWindowList::Rebuild(QMenu& hostMenu, const SessionSlotTable& table)
{
    bool hadEntries = false;
    // The Exit item is moved, not made again: the rebuild can run inside its own triggered
    // signal (Exit closes the sessions), and the removed items are deleted once that is over.
    QAction* exitAction = nullptr;
    // actions() returns a list by value, so removing actions from the menu does not disturb this
    // loop.
    for (QAction* action : hostMenu.actions()) {
        const std::uint32_t id = CommandOf(action);
        if (IsEntry(id, table.Capacity())) {
            hadEntries = true;
            hostMenu.removeAction(action);
            action->deleteLater();
        } else if (id == menuid::Exit) {
            exitAction = action;
            hostMenu.removeAction(action);
        }
    }
    // With the entries and Exit gone, the list's own separator is last. Without old entries, a
    // trailing separator belongs to the rest of the menu and stays.
    if (hadEntries && !hostMenu.actions().isEmpty() && hostMenu.actions().last()->isSeparator()) {
        QAction* last = hostMenu.actions().last();
        hostMenu.removeAction(last);
        last->deleteLater();
    }
    bool appended = false;
    // A list of one session would only repeat the tab.
    for (CTermoraSession* session : table.OpenCount() < 2 ? std::vector<CTermoraSession*>()
                                                          : table.OpenSessions()) {
        const int number = session->GetSessionNumber();
        QAction* entry = hostMenu.addAction(EntryText(number, session->GetName()));
        // Session 3 gets kEntryBase + 3, which UpdateEntries turns back into 3 to find its slot.
        entry->setData(kEntryBase + std::uint32_t(number));
        entry->setCheckable(true);
        appended = true;
    }
    if (appended)
        hostMenu.addSeparator();
    if (exitAction)
        hostMenu.addAction(exitAction);
}

void SessionWindowList::UpdateEntries(QMenu& hostMenu, const SessionSlotTable& table)
{
    for (QAction* action : hostMenu.actions()) {
        const std::uint32_t id = CommandOf(action);
        if (!IsEntry(id, table.Capacity()))
            continue;
        CTermoraSession* session = table.At(int(id - kEntryBase));
        if (session) {
            action->setText(EntryText(session->GetSessionNumber(), session->GetName()));
            action->setEnabled(true);
            action->setChecked(session == table.Active());
        } else {
            action->setEnabled(false);
            action->setChecked(false);
        }
    }
}
