#pragma once
// The window list of the Host menu: one entry per open session, command id
// menuid::SessionWindowBase + its number, above the Exit entry.
//
// Every action of the menus carries its command id as its data (an unsigned number).

#include "termora/shell/MainMenuResource.h"

#include <QString>
#include <cstdint>

class QAction;
class QMenu;
class SessionSlotTable;

class SessionWindowList
{
public:
    static constexpr std::uint32_t kEntryBase = menuid::SessionWindowBase;
    static constexpr std::uint32_t kFirstEntry = kEntryBase + 1;

    // Rebuilds the list: the old entries, their separator and Exit are taken out; when two or more
    // sessions are open, one entry per open session in slot order and a separator; Exit again
    // with its text. A closed session leaves no entry behind.
    static void Rebuild(QMenu& hostMenu, const SessionSlotTable& table);
    // The update step when the menu opens: an entry of an open session gets its text, is enabled
    // and checked when the session is the active one; an entry of an empty slot is disabled and
    // unchecked.
    static void UpdateEntries(QMenu& hostMenu, const SessionSlotTable& table);

    // "&1 name" for numbers up to 9, "10 name" from 10 on.
    static QString EntryText(int number, const QString& name);
    // The command id an action carries, 0 for none.
    static std::uint32_t CommandOf(const QAction* action);
    static bool IsEntry(std::uint32_t id, int capacity)
    {
        return id >= kFirstEntry && id <= kEntryBase + std::uint32_t(capacity);
    }
};
