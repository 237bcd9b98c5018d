#pragma once
// The main menu (resource 201) as a list of top-level popups: Host, Edit, View, Setup, Macros,
// Internet, Help. Every item carries its command id as its action's data (an unsigned number);
// a submenu's own action carries none.
//
// Made afresh for the menu bar and for each context menu, since a popup belongs to one of them.

#include "termora/model/CommandIds.h"

#include <QList>
#include <cstdint>

class QAction;
class QMenu;
class QWidget;

// The command ids (menuid::Connect and the others) are in CommandIds.h.
namespace menuid {
// Top-level positions.
constexpr int kHost = 0;
constexpr int kEdit = 1;
constexpr int kView = 2;
constexpr int kSetup = 3;
constexpr int kMacros = 4;
constexpr int kInternet = 5;
constexpr int kHelp = 6;
} // namespace menuid

class MainMenuResource
{
public:
    // The seven top-level popups, owned by `parent`, titled as in the menu bar.
    static QList<QMenu*> Load(QWidget* parent);

    // The command id an action carries (0: none, as for a submenu or a separator).
    static std::uint32_t CommandOf(const QAction* action);
    // The first action with the id in the menu or its submenus; null when there is none.
    static QAction* FindCommand(const QMenu& menu, std::uint32_t id);
    // The submenu that holds an action with the id, searched through `menu`'s submenus.
    static QMenu* FindSubmenuHolding(const QMenu& menu, std::uint32_t id);
};
