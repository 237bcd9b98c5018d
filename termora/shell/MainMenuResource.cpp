/*
 * Builds the main menu from a flat table and finds commands in it again. Load walks the table
 * once, turning its lines into nested QMenus and storing each item's command id as the action's
 * data. The other methods work on the built menus and go by that id, not by the text, which
 * depends on the translation. CommandOf reads the id of one action, and the two searches rely on
 * it; an id of 0 means no command throughout.
 */
#include "termora/shell/MainMenuResource.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

// One line of the menu: an item (id and text), a separator (no text), a submenu (id 0 and a
// text, its items follow up to the matching End) or the end of a submenu.
struct MenuLine
{
    // Top starts a menu of its own rather than an entry in another one. It needs no End, because
    // the next Top replaces whatever is open.
    enum Kind { Item, Separator, Submenu, End, Top };
    Kind kind;
    std::uint32_t id;
    // Null only for separators and ends. For the other kinds this is the source text that Load
    // looks up in the "MainMenu" translation context, so rewording it here also changes the key of
    // its translation. An & marks the letter that follows as the mnemonic.
    const char* text;
};

constexpr MenuLine kSep{MenuLine::Separator, 0, nullptr};
constexpr MenuLine kEnd{MenuLine::End, 0, nullptr};

// The order of lines is the order on screen, and nesting comes only from Submenu and kEnd, which
// must pair up within one Top. The first line must be a Top, since the others are added to a menu
// already open. The "(Empty)" items give their submenus an entry with a known id:
// FindSubmenuHolding on the Macros menu with menuid::ReplayMacro returns the Replay submenu,
// whatever its translated title.
constexpr MenuLine kMenu201[] = {
    {MenuLine::Top, 0, "&Host"},
    {MenuLine::Item, menuid::Connect, "&Connect..."},
    {MenuLine::Item, menuid::Close, "Cl&ose"},
    kSep,
    {MenuLine::Item, menuid::Save, "&Save"},
    {MenuLine::Item, menuid::SaveAs, "Save &As..."},
    kSep,
    {MenuLine::Item, menuid::PrintDirect, "&Print Screen"},
    {MenuLine::Item, menuid::PrintPreview, "Print Pre&view"},
    {MenuLine::Item, menuid::PrintSetup, "P&rint Setup..."},
    {MenuLine::Item, menuid::ClosePrintScreenFile, "Close PrintScreen File"},
    kSep,
    {MenuLine::Item, menuid::FileTransfer, "&File Transfer..."},
    {MenuLine::Item, menuid::CancelFileTransfer, "C&ancel File Transfer"},
    {MenuLine::Item, menuid::StartFtp, "Start Orvane FTP"},
    kSep,
    {MenuLine::Submenu, 0, "R&un Script"},
    {MenuLine::Item, menuid::RunScriptBrowse, "&Browse..."},
    kEnd,
    {MenuLine::Submenu, 0, "Edi&t Script"},
    {MenuLine::Item, menuid::EditScriptBrowse, "&Browse..."},
    kEnd,
    {MenuLine::Item, menuid::CancelScript, "Ca&ncel Script"},
    kSep,
    {MenuLine::Item, menuid::EnableLogging, "&Enable Logging"},
    {MenuLine::Item, menuid::DisableLogging, "&Disable Logging"},
    kSep,
    {MenuLine::Item, menuid::Exit, "E&xit"},

    {MenuLine::Top, 0, "&Edit"},
    {MenuLine::Item, menuid::Undo, "&Undo"},
    {MenuLine::Item, menuid::Redo, "&Redo"},
    kSep,
    {MenuLine::Item, menuid::Cut, "Cu&t"},
    {MenuLine::Item, menuid::CutAppend, "Cut App&end"},
    {MenuLine::Item, menuid::Copy, "&Copy"},
    {MenuLine::Item, menuid::CopyAppend, "Copy &Append"},
    {MenuLine::Item, menuid::CopyAsImage, "Copy As Ima&ge"},
    {MenuLine::Item, menuid::Paste, "&Paste"},
    {MenuLine::Item, menuid::PasteContinue, "Paste C&ontinue"},
    kSep,
    {MenuLine::Item, menuid::SelectAll, "Select A&ll"},
    {MenuLine::Item, menuid::Deselect, "&Deselect"},
    kSep,
    {MenuLine::Item, menuid::PrintClipboard, "Pr&int Clipboard"},
    {MenuLine::Item, menuid::SaveClipboard, "Sa&ve Clipboard"},
    {MenuLine::Item, menuid::ClearClipboard, "Clea&r Clipboard"},
    kSep,
    {MenuLine::Submenu, 0, "Cop&y Options"},
    {MenuLine::Item, menuid::CopyAttributeAsTab, "Change Field &Attribute to Tab"},
    {MenuLine::Item, menuid::CopySpacesAsTabs, "Change &Spaces to Tab"},
    {MenuLine::Item, menuid::CopyAppendNewline, "&Prefix Copy Append with Newline"},
    {MenuLine::Item, menuid::AutoCopy, "Auto &Copy After Select"},
    {MenuLine::Item, menuid::CopyTrimTrailingSpaces, "&Remove Trailing Spaces"},
    {MenuLine::Item, menuid::CopyWholeScreen, "Copy All if &No Selection"},
    kEnd,
    {MenuLine::Submenu, 0, "Pa&ste Options"},
    {MenuLine::Item, menuid::PasteBlock, "&Block Mode"},
    {MenuLine::Item, menuid::PasteBlockWordWrap, "Block Mode with &Word-Wrap"},
    {MenuLine::Item, menuid::PasteOverlayBlock, "&Overlay Block Mode"},
    {MenuLine::Item, menuid::PasteStream, "&Stream Mode"},
    kSep,
    {MenuLine::Item, menuid::PasteMovesCursor, "&Move Cursor After Paste"},
    {MenuLine::Item, menuid::PasteTabsAsSpaces, "&Replace Tab with Space"},
    {MenuLine::Item, menuid::PasteErasesToFieldEnd, "&Erase EOF After Paste"},
    kEnd,
    {MenuLine::Submenu, 0, "Selectio&n"},
    {MenuLine::Item, menuid::ReverseVideo, "&Reverse Video"},
    {MenuLine::Item, menuid::RubberBand, "Rubber &Band"},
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
    {MenuLine::Item, menuid::NextSession, "&Next Session"},
    {MenuLine::Item, menuid::PreviousSession, "&Previous Session"},
    {MenuLine::Item, menuid::NextWindow, "Next &Window"},
    {MenuLine::Item, menuid::PreviousWindow, "Pre&vious Window"},

    {MenuLine::Top, 0, "&Setup"},
    {MenuLine::Item, menuid::Sessions, "&Sessions..."},
    kSep,
    {MenuLine::Item, menuid::SetupHost, "&Host..."},
    {MenuLine::Item, menuid::SetupTerminal, "&Terminal..."},
    {MenuLine::Item, menuid::SetupColors, "&Colors..."},
    {MenuLine::Item, menuid::SetupDisplay, "&Display..."},
    {MenuLine::Item, menuid::SetupPrinter, "&Printer..."},
    {MenuLine::Item, menuid::SetupKeyboard, "&Keyboard..."},
    {MenuLine::Item, menuid::SetupToolbars, "T&oolbars..."},
    {MenuLine::Item, menuid::SetupProxy, "Pro&xy Server..."},
    {MenuLine::Item, menuid::SetupSecurity, "S&ecurity..."},
    kSep,
    {MenuLine::Item, menuid::ScreenFont, "Screen &Font..."},
    {MenuLine::Item, menuid::LargerFont, "&Larger Font"},
    {MenuLine::Item, menuid::SmallerFont, "S&maller Font"},
    kSep,
    {MenuLine::Item, menuid::Preferences, "P&references..."},
    {MenuLine::Item, menuid::DesktopShortcut, "Desktop Shortc&ut..."},

    {MenuLine::Top, 0, "&Macros"},
    {MenuLine::Item, menuid::StartRecording, "&Start Recording"},
    {MenuLine::Item, menuid::StopRecording, "St&op Recording"},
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
    {MenuLine::Item, menuid::CancelReplay, "&Cancel Replay"},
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

// Returns the top menus in table order. Each is created as a child of parent, which deletes it in
// the end; with a null parent the caller must do so. Submenus belong to the menu they were added
// to.
QList<QMenu*> MainMenuResource::Load(QWidget* parent)
{
    QList<QMenu*> tops;
    // The menus being filled, outermost first; new entries go to the last one. For Run Script the
    // list grows from Host to Host, Run Script, so Browse lands in the submenu, and kEnd shrinks
    // it to Host again, where Edit Script is added next.
    QList<QMenu*> open;
    for (const MenuLine& line : kMenu201) {
        switch (line.kind) {
        case MenuLine::Top:
            tops.append(new QMenu(QCoreApplication::translate("MainMenu", line.text), parent));
            // Starting a new list, rather than appending, keeps the new menu from being nested in
            // the one before.
            open = {tops.last()};
            break;
        case MenuLine::Submenu: {
            QMenu* submenu = open.last()->addMenu(QCoreApplication::translate("MainMenu", line.text));
            open.append(submenu);
            break;
        }
        case MenuLine::End:
            // Takes off the innermost submenu. One kEnd too many would take off the top menu
            // itself, and the next line would call last() on an empty list.
            open.removeLast();
            break;
        case MenuLine::Separator:
            open.last()->addSeparator();
            break;
        case MenuLine::Item: {
            QAction* action = open.last()->addAction(QCoreApplication::translate("MainMenu", line.text));
            // CommandOf reads the id back from here, so an action added to these menus elsewhere
            // needs its id set the same way to be found.
            action->setData(line.id);
            break;
        }
        }
    }
    return tops;
}

// Gives 0 for whatever is not a command: a null action, the entry that opens a submenu, a
// separator, or an action whose data holds no number.
std::uint32_t MainMenuResource::CommandOf(const QAction* action)
{
    if (!action || action->menu() || action->isSeparator())
        return 0;
    // An action without data holds an invalid QVariant; toUInt then sets ok to false, and the
    // result is 0.
    bool ok = false;
    const std::uint32_t id = action->data().toUInt(&ok);
    return ok ? id : 0;
}

// Searches depth first in menu order and returns the first match, so if two actions share an id
// the upper one wins. The id must not be 0, because separators also give 0 and the first of them
// would match.
QAction* MainMenuResource::FindCommand(const QMenu& menu, std::uint32_t id)
{
    for (QAction* action : menu.actions()) {
        // An entry that opens a submenu is searched inside and never returned itself. Looking for
        // menuid::RunScriptBrowse in Host passes Connect and the other plain items, enters Run
        // Script and returns its Browse action.
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = FindCommand(*submenu, id))
                return found;
        } else if (CommandOf(action) == id) {
            return action;
        }
    }
    return nullptr;
}

// Returns the submenu that has the id among its own items, not an outer menu around it. Items
// directly in the given menu do not count: menuid::Connect searched in Host gives null, as Connect
// is in no submenu. As in FindCommand, the id must not be 0. Code that refills a submenu must
// leave an item with the id in it, or the submenu can no longer be found this way.
QMenu* MainMenuResource::FindSubmenuHolding(const QMenu& menu, std::uint32_t id)
{
    for (QAction* action : menu.actions()) {
        QMenu* submenu = action->menu();
        if (!submenu)
            continue;
        // The submenu's own items are checked before anything nested in it, so the outer of two
        // menus holding the id on one branch is returned.
        for (QAction* item : submenu->actions()) {
            if (!item->menu() && CommandOf(item) == id)
                return submenu;
        }
        // Nothing matched at this level, so the search goes down this submenu before moving on to
        // the next entry of the menu.
        if (QMenu* deeper = FindSubmenuHolding(*submenu, id))
            return deeper;
    }
    return nullptr;
}
