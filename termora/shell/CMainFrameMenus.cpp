// CMainFrame: the main menu and the context menu, the update step that enables, checks and names
// their items before a menu shows, and the commands the frame handles itself.
#include "termora/shell/CMainFrame.h"

#include "common/ErrorText.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "common/ui/CAboutDialog.h"
#include "platform/AppBase.h"
#include "platform/FileWriting.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CDesktopShortcutDialog.h"
#include "termora/dialogs/CTermoraEditSessionDialog.h"
#include "termora/dialogs/CTermoraPreferencesDialog.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/ScriptFileChooser.h"
#include "termora/dialogs/SessionPageIds.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/trace/ResponseTimeStats.h"
#include "termora/engine/keys/MacroPlayer.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KEYMAPENTRY.h"
#include "termora/model/KeyGroup.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/AppPreferencesEnvironment.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/CTermoraView.h"
#include "termora/shell/DesktopShortcut.h"
#include "termora/shell/CLanguages.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/ScriptEditor.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptStringIds.h"
#include "termora/shell/SessionWindowList.h"
#include "termora/shell/ShellMessages.h"
#include "termora/shell/ShellStringIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>

#include <unistd.h>

namespace {

// RebuildMacroLists fills its vector of lists in this order and later uses the same index for
// both, so list 2 belongs to DeleteMacro.
constexpr std::uint32_t kMacroListBases[] = {menuid::ReplayMacro, menuid::EditMacro,
                                             menuid::DeleteMacro, menuid::AssignMacroKey};

// The session settings page each Setup entry opens (0: the page shown last).
std::uint16_t settingsPageOf(std::uint32_t id)
{
    switch (id) {
    case menuid::Sessions:
        return 0;
    case menuid::SetupHost:
        return sessionpage::Host;
    case menuid::SetupTerminal:
        return sessionpage::Terminal;
    case menuid::SetupColors:
        return sessionpage::Colors;
    case menuid::SetupDisplay:
        return sessionpage::Display;
    case menuid::SetupPrinter:
        return sessionpage::Printer;
    case menuid::SetupKeyboard:
        return sessionpage::Keyboard;
    case menuid::SetupToolbars:
        return sessionpage::Toolbars;
    case menuid::SetupProxy:
        return sessionpage::Proxy;
    case menuid::SetupSecurity:
        return sessionpage::Security;
    default:
        // 1 marks an id that is no settings entry. 0 cannot serve for that, as it already means
        // the last page, and a page numbered 1 would not be recognized by isSettingsEntry.
        return 1;
    }
}

bool isSettingsEntry(std::uint32_t id)
{
    return settingsPageOf(id) != 1;
}

bool isMacroEntry(std::uint32_t id)
{
    for (std::uint32_t base : kMacroListBases) {
        // The range includes base + 9, the "More Macros..." item, and matches the ten ids that
        // MacroListEntry accepts.
        if (id >= base && id <= base + 9)
            return true;
    }
    return false;
}

// The item's text before its key text.
QString textBeforeTab(const QString& text)
{
    // Qt shows what follows a tab in the column for keys. "Connect\tF5" gives "Connect", and a
    // text without a tab comes back whole.
    const qsizetype tab = text.indexOf(u'\t');
    return tab < 0 ? text : text.left(tab);
}

} // namespace

// The policies are asked for anew on each call and not kept here, so a change is seen by the next
// update. With an application object of another type the result is a default MenuPolicies.
CMainFrame::MenuPolicies CMainFrame::CurrentMenuPolicies() const
{
    if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
        return app->GetPolicies();
    return {};
}

void CMainFrame::LoadMainMenu()
{
    // The old menus are not deleted at once: choosing a language leads here, possibly from the
    // signal of a menu in this very list, which must still exist when that signal returns.
    for (QMenu* menu : m_mainMenus)
        menu->deleteLater();
    menuBar()->clear();
    m_mainMenus = MainMenuResource::Load(this);
    // Both texts have to be read before PrepareMenu, which overwrites the first item of a filled
    // list and deletes the "More Macros..." item. The rebuilds of the context menu's lists use
    // them as well.
    if (QAction* empty = MainMenuResource::FindCommand(*m_mainMenus[menuid::kMacros],
                                                       menuid::ReplayMacro))
        m_emptyListText = empty->text();
    if (QAction* more = MainMenuResource::FindCommand(*m_mainMenus[menuid::kMacros],
                                                      menuid::MoreMacros))
        m_moreMacrosText = more->text();
    // The pointers are taken while the positions in the list still fit the menuid constants.
    // PrepareMenu removes the Internet menu, which moves up the menus behind it.
    m_hostMenu = m_mainMenus[menuid::kHost];
    m_macrosMenu = m_mainMenus[menuid::kMacros];
    PrepareMenu(m_mainMenus);
    for (QMenu* menu : m_mainMenus) {
        AttachMenu(*menu, true);
        menuBar()->addMenu(menu);
        // A menu closed with Escape leaves the menu bar with the keyboard, where typed letters
        // open menus: once no menu is open any more, the keys go to the session again.
        QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
            // The check is queued because this menu still counts as open while aboutToHide runs.
            // When another menu opens right after it, as when moving along the bar, the check
            // finds that popup and leaves the focus alone.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!QApplication::activePopupWidget() && menuBar()->hasFocus()
                        && m_viewWidget)
                        m_viewWidget->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        });
    }
    SetMenu(true);
}

void CMainFrame::SetMenu(bool shown)
{
    // The wish is kept apart from what is shown, so that ApplyMenuPolicies can bring the bar back
    // once the policy no longer hides it.
    m_menuWanted = shown;
    menuBar()->setVisible(shown && !CurrentMenuPolicies().menuBarDisabled);
}

void CMainFrame::ApplyMenuPolicies()
{
    const MenuPolicies policies = CurrentMenuPolicies();
    ApplyTitlePolicies(m_mainMenus, policies);
    if (m_macrosMenu)
        ApplyMacroRecordingPolicy(*m_macrosMenu, policies);
    const bool shown = m_menuWanted && !policies.menuBarDisabled;
    // isVisibleTo asks whether the bar would show if the frame did. isVisible would be false for a
    // hidden frame and tell nothing about the bar itself.
    if (menuBar()->isVisibleTo(this) != shown)
        menuBar()->setVisible(shown);
    // The buttons of the commands the policies grey follow as well.
    if (m_buttonUpdate)
        m_buttonUpdate->start();
}

// Serves both the main menu and a context menu's own set of menus. Greying a title's action keeps
// the whole menu below it from opening. The list's value() gives null for a missing position, so a
// shorter list is accepted.
void CMainFrame::ApplyTitlePolicies(const QList<QMenu*>& tops, const MenuPolicies& policies)
{
    if (QMenu* setup = tops.value(menuid::kSetup))
        setup->menuAction()->setEnabled(!policies.sessionChangesDisabled);
    if (QMenu* macros = tops.value(menuid::kMacros))
        macros->menuAction()->setEnabled(!policies.macrosMenuDisabled);
}

void CMainFrame::ApplyMacroRecordingPolicy(QMenu& macros, const MenuPolicies& policies)
{
    // The edit list is found through the base id of its first item, which is one reason why
    // RebuildMacroLists keeps that item.
    if (QMenu* edit = MainMenuResource::FindSubmenuHolding(macros, menuid::EditMacro))
        edit->menuAction()->setEnabled(!policies.macroRecordingDisabled);
}

// Connects a menu and, by recursion, its submenus, so that the states of the items are worked out
// just before they show. The context menu passes false for runsCommands because BuildContextMenu
// runs the action that exec returns; with both, a command would run twice.
void CMainFrame::AttachMenu(QMenu& menu, bool runsCommands)
{
    // Capturing the menu by reference is sound here, since the menu is also the sender and the
    // connection ends with it.
    QObject::connect(&menu, &QMenu::aboutToShow, this, [this, &menu] { UpdateMenu(menu); });
    if (runsCommands) {
        QObject::connect(&menu, &QMenu::triggered, this, [this, &menu](QAction* action) {
            // A submenu's action is also reported by the menus above it.
            if (menu.actions().contains(action))
                RunCommand(MainMenuResource::CommandOf(action));
        });
    }
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu())
            AttachMenu(*submenu, runsCommands);
    }
}

// Completes freshly loaded menus, for the bar and for the context menu alike. The list is changed
// in place: the Internet menu is taken out, so callers attach and show just what is left.
void CMainFrame::PrepareMenu(QList<QMenu*>& tops)
{
    const MenuPolicies policies = CurrentMenuPolicies();
    QMenu* host = tops.value(menuid::kHost);
    QMenu* setup = tops.value(menuid::kSetup);
    QMenu* macros = tops.value(menuid::kMacros);
    QMenu* internet = tops.value(menuid::kInternet);

    if (host)
        SessionWindowList::Rebuild(*host, m_slots);
    if (const CLanguages* languages = Languages(); languages && setup) {
        setup->addSeparator();
        QMenu *list = setup->addMenu(QCoreApplication::translate(
            "MainMenu", LoadResourceString(shelltext::MenuLanguage).toUtf8()));
        // The limit of 49 matches the id range that UpdateCommand and RunMenuCommand treat as
        // languages. A further entry would get an id outside it and not be taken for a language.
        for (int i = 0; i < languages->Count() && i < 49; ++i)
            list->addAction(languages->GetName(i))->setData(menuid::FirstLanguage + std::uint32_t(i));
    }
    if (macros)
        RebuildMacroLists(*macros);
    if (host)
        RebuildScriptLists(*host);

    // The Internet menu's commands come from a module that this system does not have, so the
    // menu goes (under the policy it is first greyed, as the module is never loaded then).
    if (internet) {
        if (policies.internetMenuDisabled)
            internet->menuAction()->setEnabled(false);
        // It leaves the list first, because the menu itself lives on until the event loop deletes
        // it and the callers go through the list right after this.
        tops.removeOne(internet);
        internet->deleteLater();
    }
    for (std::uint32_t id :
         {menuid::SpecialCharactersToolbar, menuid::WordWrap, menuid::WordWrapInsert}) {
        for (QMenu* top : tops) {
            if (QAction* action = MainMenuResource::FindCommand(*top, id)) {
                action->setParent(nullptr);
                delete action;
            }
        }
    }
    ApplyTitlePolicies(tops, policies);
    if (macros) {
        // Each macro list gets a "More Macros..." item of its own when it has more than nine
        // names, so the loaded one is no longer needed. Its text was saved by LoadMainMenu.
        if (QAction* more = MainMenuResource::FindCommand(*macros, menuid::MoreMacros))
            delete more;
    }
}

QList<QMenu*> CMainFrame::MainMenus() const
{
    return m_mainMenus;
}

// ---- The lists ----

void CMainFrame::UpdateMacroMenus(QMenu* menu)
{
    // A menu given by the caller is rebuilt in addition to the main menu's. The comparison below
    // avoids doing the same menu twice.
    if (menu)
        RebuildMacroLists(*menu);
    if (m_macrosMenu && m_macrosMenu != menu)
        RebuildMacroLists(*m_macrosMenu);
}

void CMainFrame::UpdateScriptMenus(QMenu* menu)
{
    if (menu)
        RebuildScriptLists(*menu);
    // The host menu of the bar is rebuilt too, unless it is the one just done.
    if (m_hostMenu && m_hostMenu != menu)
        RebuildScriptLists(*m_hostMenu);
}

void CMainFrame::UpdateMacroMenus()
{
    UpdateMacroMenus(nullptr);
}

void CMainFrame::UpdateScriptMenus()
{
    UpdateScriptMenus(nullptr);
}

std::shared_ptr<CTermoraKeyboardMap> CMainFrame::ActiveKeyboardMap() const
{
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return nullptr;
    // The map is looked up by the name in the profile each time, so the result can be null even
    // with a session; callers check for that.
    return m_store.FindKeyboardMap(session->Profile().KeyboardMapName);
}

// Works in two passes: first the four lists are set back to their placeholder, then they are
// filled. If a list cannot be found, the method ends before filling any.
void CMainFrame::RebuildMacroLists(QMenu& macros)
{
    std::vector<QMenu*> lists;
    for (std::uint32_t base : kMacroListBases) {
        QMenu* list = MainMenuResource::FindSubmenuHolding(macros, base);
        if (!list)
            return;
        // Every item but the first goes; the first is the greyed placeholder again.
        const QList<QAction*> items = list->actions();
        // The first item has to survive, as FindSubmenuHolding recognizes the list by its base id
        // and the next rebuild would find nothing without it. The others leave the menu at once
        // but are deleted later, in case one of them is still in use.
        for (qsizetype i = 1; i < items.size(); ++i) {
            list->removeAction(items[i]);
            items[i]->deleteLater();
        }
        QAction* first = items.first();
        first->setData(base);
        first->setText(m_emptyListText);
        first->setEnabled(false);
        lists.push_back(list);
    }
    // Without a session the lists stay as the first pass left them, with one greyed placeholder.
    if (GetActiveSession()) {
        const std::shared_ptr<CTermoraKeyboardMap> map = ActiveKeyboardMap();
        const QStringList names = MacroListNames();
        for (std::size_t which = 0; which < lists.size(); ++which) {
            const std::uint32_t base = kMacroListBases[which];
            // The key that plays a macro is of use where macros are replayed or keys assigned; the
            // edit and delete lists show the bare names.
            const bool withKeys =
                base == menuid::ReplayMacro || base == menuid::AssignMacroKey;
            QMenu* list = lists[which];
            std::uint32_t k = 0;
            for (const QString& name : names) {
                // This is reached only when a tenth name exists. Twelve names give items 1 to 9
                // and then "More Macros..." with id base + 9; exactly nine names give no such
                // item.
                if (k == 9) {
                    QAction* more = list->addAction(m_moreMacrosText);
                    more->setData(base + 9);
                    break;
                }
                // The ampersand makes the digit the key that picks the item in the open menu. The
                // places count from 0 and the shown numbers from 1, so k = 0 reads "1".
                QString text = FormatString(u"&%d %s", int(k + 1), name);
                if (withKeys && map) {
                    if (const KEYMAPENTRY* entry = map->FindByFunction(kPlayMacroFunction, name))
                        text += u'\t'
                                + CTermoraStatic::FormatKeySpec(entry->virtualKey,
                                                                entry->modifiers, false);
                }
                // The first name takes over the placeholder, which already carries the base id;
                // the following names get items with base + 1 and up.
                if (k == 0) {
                    QAction* first = list->actions().first();
                    first->setText(text);
                    first->setEnabled(true);
                } else {
                    list->addAction(text)->setData(base + k);
                }
                ++k;
            }
        }
    }
    // PrepareMenu comes through here for a context menu, and this is where the title of its edit
    // list gets the policy. ApplyMenuPolicies handles just the menu in the bar.
    ApplyMacroRecordingPolicy(macros, CurrentMenuPolicies());
}

void CMainFrame::RebuildScriptLists(QMenu& host)
{
    // Both lists are recognized by their browse item, which stays last in the list and is kept by
    // every rebuild.
    QMenu* run = MainMenuResource::FindSubmenuHolding(host, menuid::RunScriptBrowse);
    QMenu* edit = MainMenuResource::FindSubmenuHolding(host, menuid::EditScriptBrowse);
    if (!run || !edit)
        return;
    const QStringList& paths = m_store.RecentScripts().Paths();
    // No more than nine paths are listed, so that each has a single digit to pick it by. The ids
    // used are then first + 0 to first + 8.
    const int count = int(std::min<qsizetype>(9, paths.size()));
    const std::shared_ptr<CTermoraKeyboardMap> map = ActiveKeyboardMap();
    for (QMenu* list : {run, edit}) {
        const QList<QAction*> items = list->actions();
        // Stops before the last item, the browse command. The separator added by an earlier
        // rebuild goes too, so separators do not pile up.
        for (qsizetype i = 0; i + 1 < items.size(); ++i) {
            list->removeAction(items[i]);
            items[i]->deleteLater();
        }
        QAction* browse = items.last();
        const std::uint32_t first =
            list == run ? menuid::FirstRunScript : menuid::FirstEditScript;
        for (int i = 0; i < count; ++i) {
            QString text = FormatString(u"&%d %s", i + 1, QFileInfo(paths[i]).fileName());
            if (list == run && map) {
                // Keys are bound to the full path although the item shows just the file name, so
                // two scripts of the same name in different folders keep their own keys.
                if (const KEYMAPENTRY* entry = map->FindByFunction(kRunScriptFunction, paths[i]))
                    text += u'\t'
                            + CTermoraStatic::FormatKeySpec(entry->virtualKey, entry->modifiers,
                                                            false);
            }
            auto* action = new QAction(text, list);
            action->setData(first + std::uint32_t(i));
            // Inserting before the browse item keeps the order of the paths. Two paths give script
            // 1, script 2, the separator and then the browse item.
            list->insertAction(browse, action);
        }
        if (count > 0)
            list->insertSeparator(browse);
    }
}

// ---- Key texts and the update step ----

QString CMainFrame::GetAssignedKeyText(std::uint32_t id) const
{
    const std::shared_ptr<CTermoraKeyboardMap> map = ActiveKeyboardMap();
    if (!map)
        return QString();
    // No data is passed, unlike the searches for macros and scripts, where the name or path is
    // part of what is looked for.
    const KEYMAPENTRY* entry = map->FindByFunction(id, std::nullopt);
    // An entry of another group gives no text, even if its function id is the same. The result is
    // empty or begins with the tab, so it can be appended as it is.
    if (!entry || entry->group != KeyGroupGeneral)
        return QString();
    return u'\t' + CTermoraStatic::FormatKeySpec(entry->virtualKey, entry->modifiers, false);
}

void CMainFrame::GetCommandText(QAction& action) const
{
    // The old key text is cut off first. Without that, each opening of the menu would add another
    // one, and a key that is no longer assigned would stay in view.
    action.setText(textBeforeTab(action.text())
                   + GetAssignedKeyText(MainMenuResource::CommandOf(&action)));
}

// Runs whenever an attached menu is about to show, and handles the items of that menu alone; a
// submenu is updated when it opens itself.
void CMainFrame::UpdateMenu(QMenu& menu)
{
    // Only the host menu in the bar needs this. A context menu is made anew each time, and
    // PrepareMenu has just built its window list.
    if (&menu == m_hostMenu)
        SessionWindowList::UpdateEntries(menu, m_slots);
    for (QAction* action : menu.actions()) {
        const std::uint32_t id = MainMenuResource::CommandOf(action);
        if (id != 0)
            UpdateCommand(*action);
    }
}

// Sets the text, check mark and state of one item. The tests run from the special ranges through
// the fixed commands to the macro commands and the view. The first that knows the id ends the
// method, so an id falling through them all is greyed.
void CMainFrame::UpdateCommand(QAction& action)
{
    const std::uint32_t id = MainMenuResource::CommandOf(&action);
    // The window list keeps its own texts and states.
    if (SessionWindowList::IsEntry(id, m_slots.Capacity()))
        return;
    CTermoraSession* session = GetActiveSession();
    const bool macroEntry = isMacroEntry(id);
    const bool scriptEntry = (id >= menuid::FirstRunScript && id < menuid::FirstRunScript + 10)
                             || (id >= menuid::FirstEditScript && id < menuid::FirstEditScript + 10);
    // Macro and script items already carry a name and key put there by the rebuilds.
    // GetCommandText would cut that key and look for one under the item's id instead.
    if (!macroEntry && !scriptEntry)
        GetCommandText(action);
    // A mark left from the last update is cleared here. The cases that need one make the item
    // checkable again before setChecked, which Qt ignores on an item that is not checkable.
    action.setCheckable(false);
    if (const CLanguages* languages = Languages();
        languages && id >= menuid::FirstLanguage && id < menuid::FirstLanguage + 49) {
        const int index = int(id - menuid::FirstLanguage);
        action.setCheckable(true);
        action.setEnabled(index < languages->Count());
        action.setChecked(languages->IsCurrent(index));
        return;
    }
    switch (id) {
    case menuid::Connect:
        // Connecting takes a free slot, so the item is greyed once the open sessions fill the
        // capacity.
        action.setEnabled(m_slots.OpenCount() < m_slots.Capacity());
        return;
    case menuid::ResponseTime: {
        bool any = false;
        // One open session with a counted response is enough; it need not be the active one.
        for (CTermoraSession* open : m_slots.OpenSessions())
            any = any || open->ResponseTimes().Count(0, 11) > 0;
        action.setEnabled(any);
        return;
    }
    case menuid::Minimize:
    case menuid::Maximize:
    case menuid::Exit:
    case menuid::HelpTopics:
        action.setEnabled(true);
        return;
    case menuid::Restore:
        action.setEnabled(isMaximized());
        return;
    case menuid::PrintSetup:
        action.setEnabled(dynamic_cast<CTermoraApp*>(platform::AppBase::instance()) != nullptr);
        return;
    case menuid::FullScreenOff:
        action.setEnabled(m_fullScreen);
        return;
    case menuid::About:
        action.setText(FormatString(LoadResourceString(shelltext::MenuAbout), "Termora"));
        action.setEnabled(true);
        return;
    case menuid::NextSession:
    case menuid::PreviousSession:
        action.setEnabled(m_slots.OpenCount() > 1);
        return;
    case menuid::NextWindow:
    case menuid::PreviousWindow:
        action.setEnabled(CanStepWindows());
        return;
    case menuid::DesktopShortcut:
    case menuid::Preferences:
        action.setEnabled(true);
        return;
    case menuid::TraceSocket:
        action.setEnabled(true);
        action.setCheckable(true);
        // A paused trace shows no mark, although it is still active.
        action.setChecked(m_trace.IsActive() && !m_trace.IsPaused());
        return;
    case menuid::StandardToolbar:
    case menuid::KeypadToolbar:
    case menuid::CustomToolbar: {
        // A session's own bar: one the store still has; a printer session has no keys.
        bool enabled = true;
        if (id != menuid::StandardToolbar) {
            const QString name = !session                      ? QString()
                                 : id == menuid::KeypadToolbar ? session->Profile().KeypadToolbarName
                                                               : session->Profile().CustomToolbarName;
            const TerminalFamily family = session ? session->RequestedFamily() : 0;
            // Without a session the first test ends the expression, so the store is not asked for
            // an empty name. The family matters for the keypad bar alone; the custom bar is
            // enabled for printer sessions too.
            enabled = session && m_store.Toolbars().Find(name)
                      && (id == menuid::CustomToolbar
                          || (family != kFamily3287 && family != kFamily5250Printer));
        }
        action.setCheckable(true);
        action.setEnabled(enabled);
        // IsShown may give no answer for a bar, which then counts as not shown.
        action.setChecked(m_toolbars->IsShown(id).value_or(false));
        return;
    }
    case menuid::StatusBar:
        action.setCheckable(true);
        action.setEnabled(true);
        action.setChecked(statusBar()->isVisibleTo(this));
        return;
    case menuid::OperatorInformationArea:
        action.setCheckable(true);
        action.setEnabled(session != nullptr);
        action.setChecked(session && (session->Profile().DisplayOptions & dispopt::StatusLineInWindow));
        return;
    case menuid::FullScreen:
        action.setCheckable(true);
        action.setEnabled(true);
        action.setChecked(m_fullScreen);
        return;
    case menuid::EditScriptBrowse:
    case menuid::RunScriptBrowse:
        action.setEnabled(true);
        return;
    case menuid::CancelScript:
        // The session may be null here; whether there is a script to cancel is left to the script
        // host. OnCancelScript asks it the same way.
        action.setEnabled(m_scripts->CancelTarget(session) != nullptr);
        return;
    default:
        break;
    }
    if (isSettingsEntry(id)) {
        // A page's entry sets up the shown session: none without one.
        action.setEnabled(!CurrentMenuPolicies().sessionChangesDisabled
                          && (settingsPageOf(id) == 0 || session));
        return;
    }
    if (id >= menuid::FirstEditScript && id < menuid::FirstEditScript + 10) {
        // With three recent scripts the offsets 0 to 2 are enabled and those from 3 on are greyed.
        action.setEnabled(int(id - menuid::FirstEditScript)
                          < m_store.RecentScripts().Paths().size());
        return;
    }
    if (id >= menuid::FirstRunScript && id < menuid::FirstRunScript + 10) {
        action.setEnabled(int(id - menuid::FirstRunScript) < m_store.RecentScripts().Paths().size());
        return;
    }
    // Comes after the switch and the ranges above. It returns false for an id that is not its own,
    // which lets the view have its turn.
    if (UpdateMacroCommand(action))
        return;
    // The view's edit and session commands.
    if (const auto* view = dynamic_cast<const CTermoraView*>(m_viewWidget)) {
        // No state means that the view does not know the command; a known but unusable one comes
        // back with enabled set to false.
        if (const std::optional<CTermoraView::CommandState> state = view->ViewCommandState(id)) {
            action.setCheckable(state->checkable);
            action.setEnabled(state->enabled);
            if (state->checkable)
                action.setChecked(state->checked);
            return;
        }
    }
    // Every other item leads to a part that does not exist yet, or that has nothing to act on
    // (no script runs, no toolbar is built): greyed, never an item that does nothing.
    action.setEnabled(false);
}

// ---- Commands ----

bool CMainFrame::RunMenuCommand(std::uint32_t id)
{
    // The language range is tested before the switch, as in UpdateCommand. An id in it counts as
    // handled even when the language could not be selected.
    if (CLanguages* languages = Languages();
        languages && id >= menuid::FirstLanguage && id < menuid::FirstLanguage + 49) {
        const int index = int(id - menuid::FirstLanguage);
        // The choice is stored and the menus are loaded anew only if the selection worked, so a
        // failed one leaves the setting and the present menus alone.
        if (languages->Select(index)) {
            if (platform::AppBase* app = platform::AppBase::instance())
                app->WriteProfileStringEx(QStringLiteral("Configuration"),
                                          QStringLiteral("LanguageCode"),
                                          languages->GetAbbreviation(index));
            LoadMainMenu();
        }
        return true;
    }
    switch (id) {
    case menuid::DesktopShortcut:
        OnDesktopShortcut();
        return true;
    case menuid::TraceSocket:
        OnTraceSocket();
        return true;
    case menuid::Connect:
        OnConnect();
        return true;
    case menuid::ResponseTime:
        OnResponseTime();
        return true;
    case menuid::Preferences:
        OnPreferences();
        return true;
    case menuid::About: {
        CAboutDialog dialog(QStringLiteral("Termora"), QCoreApplication::applicationVersion(), this);
        platform::runModalDialog(dialog);
        return true;
    }
    case menuid::Minimize:
        showMinimized();
        return true;
    case menuid::Restore:
        showNormal();
        return true;
    case menuid::Maximize:
        showMaximized();
        return true;
    case menuid::HelpTopics:
        // The command counts as handled even when the application object is of another type and no
        // help is opened.
        if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
            app->WinHelp(CTermoraApp::kFrameHelpContext, 11);
        return true;
    case menuid::PrintSetup:
        if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
            app->OnFilePrintSetup();
        return true;
    case menuid::ContextMenu:
        // The command carries no position, so the menu opens where the mouse pointer is.
        BuildContextMenu(QCursor::pos());
        return true;
    case menuid::RunScriptBrowse:
        OnRunScript();
        return true;
    case menuid::CancelScript:
        OnCancelScript();
        return true;
    case menuid::EditScriptBrowse: {
        // The last script is the starting point for the file chooser. A copy is passed, and the
        // remembered path changes only after a file was chosen.
        QString path = m_lastScriptPath;
        if (BrowseScriptFile(path)) {
            m_lastScriptPath = path;
            EditScript(path);
        }
        return true;
    }
    default:
        break;
    }
    if (isSettingsEntry(id)) {
        // The same condition as in UpdateCommand is tested again: Sessions, with page 0, opens
        // without a session, while the entries of single pages need one.
        if (!CurrentMenuPolicies().sessionChangesDisabled
            && (settingsPageOf(id) == 0 || GetActiveSession()))
            OnSessionSettings(settingsPageOf(id));
        return true;
    }
    if (id >= menuid::FirstEditScript && id < menuid::FirstEditScript + 10) {
        const QStringList& paths = m_store.RecentScripts().Paths();
        const int index = int(id - menuid::FirstEditScript);
        if (index < paths.size())
            EditScript(paths[index]);
        return true;
    }
    if (id >= menuid::FirstRunScript && id < menuid::FirstRunScript + 10) {
        // This is a copy and not a reference, so the path handed to Run stays valid even if the
        // recent list changes during the call.
        const QStringList paths = m_store.RecentScripts().Paths();
        const int index = int(id - menuid::FirstRunScript);
        if (index < paths.size())
            m_scripts->Run(GetActiveSession(), paths[index], true);
        return true;
    }
    // The last place to look. Its false means that none of the ranges and cases here knew the id.
    return RunMacroCommand(id);
}

// The path goes both ways: it is the chooser's starting point and receives the chosen file. On a
// cancelled choice it is unchanged and the result is false.
bool CMainFrame::BrowseScriptFile(QString& path)
{
    const std::optional<QString> chosen = ScriptFileChooser::Choose(this, m_store, path);
    if (!chosen)
        return false;
    path = *chosen;
    return true;
}

void CMainFrame::OnRunScript()
{
    QString path = m_lastScriptPath;
    if (!BrowseScriptFile(path))
        return;
    // The path is remembered before the script starts, so the next browse begins there however the
    // run turns out.
    m_lastScriptPath = path;
    m_scripts->Run(GetActiveSession(), path, true);
}

void CMainFrame::OnCancelScript()
{
    CTermoraSession* session = GetActiveSession();
    CTermoraScript* script = m_scripts->CancelTarget(session);
    if (!script)
        return;
    // The id is noted before the question is asked, since the script may no longer exist when the
    // message box closes and the pointer must not be used then.
    const std::uint32_t id = script->Id();
    const QString question = FormatString(LoadResourceString(scriptids::IDS_CANCEL_QUESTION),
                                          script->Path(), session ? session->GetSessionNumber() : 0);
    if (platform::messageBox(question, QString(), platform::MB_YESNO | platform::MB_ICONQUESTION, this)
        != platform::IDYES)
        return;
    // The box's loop may have ended the script meanwhile: it is looked up again by its id.
    if (CTermoraScript* still = m_scripts->Find(id))
        still->End(ScriptCancelled);
}

void CMainFrame::EditScript(const QString& path)
{
    QString configured;
    // The setting is read on each call, so a changed editor applies from the next script on.
    if (platform::AppBase* app = platform::AppBase::instance())
        configured = app->GetProfileStringEx(QStringLiteral("Configuration"),
                                             QStringLiteral("ScriptEditor"));
    ScriptEditor::Open(configured, path);
}

bool CMainFrame::PrintKeyList(const QString& header, const QByteArray& text)
{
    // A new file of the user's alone in the temporary folder, reached by the rule for names
    // written for the user.
    QByteArray made;
    // The name is made unique, and the path really used comes back in made. The mode 0600 lets
    // only the file's owner read or write it.
    const int fd = platform::createUniqueFile(QFile::encodeName(QDir::tempPath() + QStringLiteral("/Orvane")),
                                              QByteArray(), 0600, &made);
    if (fd < 0)
        return false;
    const QString path = QFile::decodeName(made);
    const bool written = platform::writeAll(fd, text) == 0;
    // The close comes first in the condition so that it also happens after a failed write. A
    // failing close counts as an error too, because written data may be reported lost only then.
    // Either way the incomplete file is removed.
    if (::close(fd) != 0 || !written) {
        QFile::remove(path);
        return false;
    }
    auto job = std::make_unique<PrinterThreadJob>();
    job->inputFiles = QStringList {path};
    job->title = header;
    job->headerText = header;
    job->indent = 2;
    // The user picks the printer first; the header goes on every page.
    job->flags = PrinterJobFlags::PrintSetupDialog | PrinterJobFlags::DeleteInputFiles
                 | PrinterJobFlags::PageHeader;
    // Once the job is accepted, its DeleteInputFiles flag makes it responsible for the file. If it
    // is refused, the file is removed below.
    if (SubmitPrintJob(std::move(job)))
        return true;
    QFile::remove(path);
    return false;
}

void CMainFrame::OnPreferences()
{
    // The environment can have settings applied through this callback while the dialog is still
    // open. It is declared before the dialog, which uses it, and so is destroyed after it.
    AppPreferencesEnvironment environment(
        m_store, this, [this] { onMessage(shellmsg::WM_APPLY_SETTINGS, 0, 0); });
    CTermoraPreferencesDialog dialog(m_store, environment, this);
    if (!dialog.DoModal())
        return;
    const bool onTop = (Preferences() & ProgramConfiguration::kAlwaysOnTop) != 0;
    // The flag is touched only on a real change, because Qt hides a window when its flags are set
    // and the frame would flicker for nothing.
    if (onTop != ((windowFlags() & Qt::WindowStaysOnTopHint) != 0)) {
        // The visibility has to be read before the flag is set, since it decides whether the frame
        // must be shown again afterwards.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            show();
    }
    // The preference concerns the bar in full screen, so outside that mode the bar is left alone.
    if (m_fullScreen)
        SetMenu((Preferences() & ProgramConfiguration::kFullScreenMenuBar) != 0);
    onMessage(shellmsg::WM_APPLY_SETTINGS, 0, 0);
}

// With a name given, that session is edited and the name may change: an accepted dialog writes the
// final one back. With null the active session's profile is preset, or an empty name if there is
// none.
bool CMainFrame::OnSessionSettings(std::uint16_t pageId, QString* name)
{
    CTermoraEditSessionDialog dialog(m_store, this);
    if (name)
        dialog.SetSessionName(*name);
    else if (CTermoraSession* session = GetActiveSession())
        dialog.SetSessionName(session->Profile().Name);
    else
        dialog.SetSessionName(QString());
    // Page 0 stands for the page shown last. That page is noted after the dialog closes, cancelled
    // or not, so the next opening through Sessions returns to it.
    dialog.SetPageId(pageId != 0 ? pageId : m_settingsPage);
    dialog.SetMaximumSessions(m_slots.Capacity());
    dialog.SetSecurityChangesDisabled(CurrentMenuPolicies().securityChangesDisabled);
    if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
        dialog.SetHelp([app](std::uint32_t topic) { app->WinHelp(topic); });
    dialog.SetApplySettings([this](CTermoraSessionProfile* profile) {
        // The profile travels as a number in the last argument. onMessage is called directly and
        // not posted, so the pointer is needed no longer than the call lasts. OnPreferences passes
        // 0 in the same place.
        onMessage(shellmsg::WM_APPLY_SETTINGS, 0, reinterpret_cast<std::intptr_t>(profile));
    });
    dialog.SetKeyListPrinter([this](const QString& header, const QByteArray& text) {
        return PrintKeyList(header, text);
    });
    if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
        dialog.SetInstallFolder(app->GetInstallPath());
    // The three callbacks let the dialog have a bar customized, reloaded or made anew through the
    // frame's toolbars, each by the bar's name.
    dialog.SetToolbarWindows(
        {[this](const QString& toolbar) { return m_toolbars->CustomizeBar(toolbar); },
         [this](const QString& toolbar) { m_toolbars->ReloadBar(toolbar); },
         [this](const QString& toolbar) { m_toolbars->RemakeBar(toolbar); }});
    const bool accepted = dialog.DoModal();
    m_settingsPage = dialog.PageId();
    // The keyboard map editor may have changed the keys the macro and script lists show.
    UpdateMacroMenus();
    UpdateScriptMenus();
    if (accepted && name)
        *name = dialog.SessionName();
    return accepted;
}

std::unique_ptr<QMenu> CMainFrame::MakeContextMenu()
{
    auto popup = std::make_unique<QMenu>(this);
    // The popup gets its own copy of the menus and is their parent, so they go with it. The menus
    // in the bar are not shared or changed.
    QList<QMenu*> tops = MainMenuResource::Load(popup.get());
    PrepareMenu(tops);
    for (QMenu* top : tops) {
        AttachMenu(*top, false);
        popup->addMenu(top);
    }
    popup->addSeparator();
    popup->addAction(LoadResourceString(shelltext::MenuMinimize))->setData(menuid::Minimize);
    // The last item follows the state of the window. Full screen is tested first, because
    // "Restore" must then leave full screen even if the window was maximized before.
    if (m_fullScreen)
        popup->addAction(LoadResourceString(shelltext::MenuRestore))
            ->setData(menuid::FullScreenOff);
    else if (isMaximized())
        popup->addAction(LoadResourceString(shelltext::MenuRestore))->setData(menuid::Restore);
    else
        popup->addAction(LoadResourceString(shelltext::MenuMaximize))->setData(menuid::Maximize);
    return popup;
}

void CMainFrame::BuildContextMenu(const QPoint& at)
{
    if (CurrentMenuPolicies().popupMenuDisabled)
        return;
    std::unique_ptr<QMenu> popup = MakeContextMenu();
    // AttachMenu connected the submenus but not the popup itself, so the items added directly to
    // it are updated by hand before it opens.
    UpdateMenu(*popup);
    // exec gives null when the menu is closed without a choice. The chosen action belongs to the
    // popup, which lives until the end of this method, so its id can still be read.
    if (QAction* chosen = popup->exec(at))
        RunCommand(MainMenuResource::CommandOf(chosen));
}

// ---- Languages and the desktop shortcut ----

void CMainFrame::SetLanguages(CLanguages* languages)
{
    m_languages = languages;
    // The menus are loaded again because PrepareMenu adds the language list only when there are
    // languages to show.
    LoadMainMenu();
}

// Gives the command line that makes a shortcut open a session. An empty or unknown name gives no
// arguments, and the shortcut then just starts the program.
QStringList CMainFrame::ShortcutArguments(const QString& sessionName) const
{
    // A session that connects at start-up anyway needs no argument.
    const std::shared_ptr<CTermoraSessionProfile> profile =
        sessionName.isEmpty() ? nullptr : m_store.FindSessionProfile(sessionName);
    if (!profile || (profile->HostOptions & hostopt::ConnectAtStart))
        return {};
    // The switch and the name are two separate arguments, so a name with spaces stays in one
    // piece: "Main Office" gives /Session and Main Office. The name is taken from the profile that
    // was found, not from the parameter.
    return {QStringLiteral("/Session"), profile->Name};
}

void CMainFrame::OnDesktopShortcut()
{
    CTermoraSession* session = GetActiveSession();
    CDesktopShortcutDialog dialog(m_store, this);
    // The active session's name is proposed for both the shortcut and the session to open. Without
    // a session the program's name is proposed and the session stays empty.
    dialog.SetShortcutName(session ? session->Profile().Name : QStringLiteral("Termora"));
    dialog.SetSessionName(session ? session->Profile().Name : QString());
    if (!dialog.DoModal())
        return;
    const QStringList arguments = ShortcutArguments(dialog.SessionName());
    auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance());
    // 0 means success and other values are system error codes. Without the application object
    // ENOENT is used, so that the user is told of the failure in the same way.
    const int error = app ? app->CreateDesktopShortcut(dialog.ShortcutName(), arguments) : ENOENT;
    if (error != 0)
        platform::messageBox(FormatString(LoadResourceString(shelltext::ShortcutFailed),
                                          WriteFailureText(DesktopShortcut::FilePath(
                                                               dialog.ShortcutName()),
                                                           error)),
                             QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}
