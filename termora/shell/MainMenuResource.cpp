#include "termora/shell/MainMenuResource.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

// One line of the menu: an item (id and text), a separator (no text), a submenu (id 0 and a
// text, its items follow up to the matching End) or the end of a submenu.
struct MenuLine
{
    enum Kind { Item, Separator, Submenu, End, Top };
    Kind kind;
    std::uint32_t id;
    const char* text;
};

constexpr MenuLine kSep{MenuLine::Separator, 0, nullptr};
constexpr MenuLine kEnd{MenuLine::End, 0, nullptr};

constexpr MenuLine kMenu201[] = {
    {MenuLine::Top, 0, "&Host"},
    {MenuLine::Item, menuid::Connect, "&Connect..."},
    {MenuLine::Item, menuid::Close, "Cl&ose"},
    kSep,
    {MenuLine::Item, 57603, "&Save"},
    {MenuLine::Item, 57604, "Save &As..."},
    kSep,
    {MenuLine::Item, 57608, "&Print Screen"},
    {MenuLine::Item, 57609, "Print Pre&view"},
    {MenuLine::Item, menuid::PrintSetup, "P&rint Setup..."},
    {MenuLine::Item, 33429, "Close PrintScreen File"},
    kSep,
    {MenuLine::Item, 32808, "&File Transfer..."},
    {MenuLine::Item, 32806, "C&ancel File Transfer"},
    {MenuLine::Item, 33509, "Start Orvane FTP"},
    kSep,
    {MenuLine::Submenu, 0, "R&un Script"},
    {MenuLine::Item, menuid::RunScriptBrowse, "&Browse..."},
    kEnd,
    {MenuLine::Submenu, 0, "Edi&t Script"},
    {MenuLine::Item, menuid::EditScriptBrowse, "&Browse..."},
    kEnd,
    {MenuLine::Item, menuid::CancelScript, "Ca&ncel Script"},
    kSep,
    {MenuLine::Item, 33421, "&Enable Logging"},
    {MenuLine::Item, 33422, "&Disable Logging"},
    kSep,
    {MenuLine::Item, menuid::Exit, "E&xit"},

    {MenuLine::Top, 0, "&Edit"},
    {MenuLine::Item, 57643, "&Undo"},
    {MenuLine::Item, 57644, "&Redo"},
    kSep,
    {MenuLine::Item, 57635, "Cu&t"},
    {MenuLine::Item, 32828, "Cut App&end"},
    {MenuLine::Item, 57634, "&Copy"},
    {MenuLine::Item, 32829, "Copy &Append"},
    {MenuLine::Item, 33480, "Copy As Ima&ge"},
    {MenuLine::Item, 57637, "&Paste"},
    {MenuLine::Item, 33328, "Paste C&ontinue"},
    kSep,
    {MenuLine::Item, 57642, "Select A&ll"},
    {MenuLine::Item, 57632, "&Deselect"},
    kSep,
    {MenuLine::Item, 32848, "Pr&int Clipboard"},
    {MenuLine::Item, 33383, "Sa&ve Clipboard"},
    {MenuLine::Item, 33485, "Clea&r Clipboard"},
    kSep,
    {MenuLine::Submenu, 0, "Cop&y Options"},
    {MenuLine::Item, 33390, "Change Field &Attribute to Tab"},
    {MenuLine::Item, 33426, "Change &Spaces to Tab"},
    {MenuLine::Item, 33425, "&Prefix Copy Append with Newline"},
    {MenuLine::Item, 33501, "Auto &Copy After Select"},
    {MenuLine::Item, 33502, "&Remove Trailing Spaces"},
    {MenuLine::Item, 33508, "Copy All if &No Selection"},
    kEnd,
    {MenuLine::Submenu, 0, "Pa&ste Options"},
    {MenuLine::Item, 32872, "&Block Mode"},
    {MenuLine::Item, 33393, "Block Mode with &Word-Wrap"},
    {MenuLine::Item, 32873, "&Overlay Block Mode"},
    {MenuLine::Item, 32874, "&Stream Mode"},
    kSep,
    {MenuLine::Item, 33391, "&Move Cursor After Paste"},
    {MenuLine::Item, 33392, "&Replace Tab with Space"},
    {MenuLine::Item, 33486, "&Erase EOF After Paste"},
    kEnd,
    {MenuLine::Submenu, 0, "Selectio&n"},
    {MenuLine::Item, 33329, "&Reverse Video"},
    {MenuLine::Item, 33330, "Rubber &Band"},
    kEnd,
    {MenuLine::Item, menuid::WordWrap, "&Word Wrap"},
    {MenuLine::Item, menuid::WordWrapInsert, "Word Wrap Insert Mode"},

    {MenuLine::Top, 0, "&View"},
    {MenuLine::Item, menuid::StandardToolbar, "&Standard Toolbar"},
    {MenuLine::Item, menuid::KeypadToolbar, "&Keypad Toolbar"},
    {MenuLine::Item, menuid::CustomToolbar, "C&ustom Toolbar"},
    {MenuLine::Item, menuid::SpecialCharactersToolbar, "Special C&haracters Toolbar"},
    {MenuLine::Item, menuid::StatusBar, "Status &Bar"},
    {MenuLine::Item, menuid::OperatorInformationArea, "&Operator Information Area"},
    kSep,
    {MenuLine::Item, menuid::FullScreen, "&Full Screen"},
    kSep,
    {MenuLine::Item, menuid::ResponseTime, "&Response Time..."},
    kSep,
    {MenuLine::Item, 32851, "&Next Session"},
    {MenuLine::Item, 32875, "&Previous Session"},
    {MenuLine::Item, 32858, "Next &Window"},
    {MenuLine::Item, 32859, "Pre&vious Window"},

    {MenuLine::Top, 0, "&Setup"},
    {MenuLine::Item, menuid::Sessions, "&Sessions..."},
    kSep,
    {MenuLine::Item, 33395, "&Host..."},
    {MenuLine::Item, 33380, "&Terminal..."},
    {MenuLine::Item, 32880, "&Colors..."},
    {MenuLine::Item, 33381, "&Display..."},
    {MenuLine::Item, 32853, "&Printer..."},
    {MenuLine::Item, 32879, "&Keyboard..."},
    {MenuLine::Item, 32881, "T&oolbars..."},
    {MenuLine::Item, 33385, "Pro&xy Server..."},
    {MenuLine::Item, 33394, "S&ecurity..."},
    kSep,
    {MenuLine::Item, 32786, "Screen &Font..."},
    {MenuLine::Item, 32856, "&Larger Font"},
    {MenuLine::Item, 32857, "S&maller Font"},
    kSep,
    {MenuLine::Item, menuid::Preferences, "P&references..."},
    {MenuLine::Item, menuid::DesktopShortcut, "Desktop Shortc&ut..."},

    {MenuLine::Top, 0, "&Macros"},
    {MenuLine::Item, 33332, "&Start Recording"},
    {MenuLine::Item, 33333, "St&op Recording"},
    kSep,
    {MenuLine::Submenu, 0, "&Replay"},
    {MenuLine::Item, menuid::ReplayMacro, "(Empty)"},
    kEnd,
    {MenuLine::Submenu, 0, "&Edit"},
    {MenuLine::Item, menuid::EditMacro, "(Empty)"},
    kEnd,
    {MenuLine::Submenu, 0, "&Delete"},
    {MenuLine::Item, menuid::DeleteMacro, "(Empty)"},
    kEnd,
    {MenuLine::Submenu, 0, "&Assign Key"},
    {MenuLine::Item, menuid::AssignMacroKey, "(Empty)"},
    kEnd,
    kSep,
    {MenuLine::Item, 33428, "&Cancel Replay"},
    {MenuLine::Item, menuid::MoreMacros, "More Macros..."},

    {MenuLine::Top, 0, "&Internet"},
    {MenuLine::Item, menuid::Finger, "&Finger..."},
    {MenuLine::Item, menuid::Whois, "&Whois..."},
    {MenuLine::Item, menuid::CheckMail, "&CheckMail..."},
    {MenuLine::Item, menuid::Ping, "&Ping..."},
    {MenuLine::Item, menuid::DnsLookup, "DNS &Lookup..."},

    {MenuLine::Top, 0, "&Help"},
    {MenuLine::Item, menuid::HelpTopics, "&Help Topics"},
    {MenuLine::Item, menuid::TraceSocket, "&Trace Socket"},
    kSep,
    {MenuLine::Item, menuid::About, "&About Termora..."},
};

} // namespace

QList<QMenu*> MainMenuResource::Load(QWidget* parent)
{
    QList<QMenu*> tops;
    QList<QMenu*> open;
    for (const MenuLine& line : kMenu201) {
        switch (line.kind) {
        case MenuLine::Top:
            tops.append(new QMenu(QCoreApplication::translate("MainMenu", line.text), parent));
            open = {tops.last()};
            break;
        case MenuLine::Submenu: {
            QMenu* submenu = open.last()->addMenu(QCoreApplication::translate("MainMenu", line.text));
            open.append(submenu);
            break;
        }
        case MenuLine::End:
            open.removeLast();
            break;
        case MenuLine::Separator:
            open.last()->addSeparator();
            break;
        case MenuLine::Item: {
            QAction* action = open.last()->addAction(QCoreApplication::translate("MainMenu", line.text));
            action->setData(line.id);
            break;
        }
        }
    }
    return tops;
}

std::uint32_t MainMenuResource::CommandOf(const QAction* action)
{
    if (!action || action->menu() || action->isSeparator())
        return 0;
    bool ok = false;
    const std::uint32_t id = action->data().toUInt(&ok);
    return ok ? id : 0;
}

QAction* MainMenuResource::FindCommand(const QMenu& menu, std::uint32_t id)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = FindCommand(*submenu, id))
                return found;
        } else if (CommandOf(action) == id) {
            return action;
        }
    }
    return nullptr;
}

QMenu* MainMenuResource::FindSubmenuHolding(const QMenu& menu, std::uint32_t id)
{
    for (QAction* action : menu.actions()) {
        QMenu* submenu = action->menu();
        if (!submenu)
            continue;
        for (QAction* item : submenu->actions()) {
            if (!item->menu() && CommandOf(item) == id)
                return submenu;
        }
        if (QMenu* deeper = FindSubmenuHolding(*submenu, id))
            return deeper;
    }
    return nullptr;
}
