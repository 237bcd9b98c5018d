// The main frame's Macros menu: recording, the four macro lists with "More Macros...", the
// editor, deleting, assigning a key and cancelling a replay; a macro replayed by its name.

#include "termora/shell/CMainFrame.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "termora/dialogs/CMacroSelectDialog.h"
#include "termora/dialogs/CTermoraEditMacroDialog.h"
#include "termora/dialogs/CTypeKeyDialog.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/MacroSaveAs.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/keys/MacroPlayer.h"
#include "termora/engine/keys/MacroRecorder.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/KEYMAPENTRY.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/MainMenuResource.h"

#include <QAction>

namespace {

// The list an item belongs to (its base id) and its place in it; nothing for other items.
std::optional<std::pair<std::uint32_t, int>> MacroListEntry(std::uint32_t id)
{
    // Each list owns ten ids in a row from its base. Places 0 to 8 stand for named macros and
    // place 9 for "More Macros...", so EditMacro + 3 gives {EditMacro, 3}, the fourth name of the
    // edit list.
    for (std::uint32_t base :
         {menuid::ReplayMacro, menuid::EditMacro, menuid::DeleteMacro, menuid::AssignMacroKey}) {
        if (id >= base && id < base + 10)
            return std::make_pair(base, int(id - base));
    }
    return std::nullopt;
}

// The session counts as busy while the recorder's slot holds a macro, recording or not, or while a
// replay runs. Starting a recording, replaying, editing, deleting and assigning a key are all
// refused in that state.
bool HasCurrentMacro(CTermoraSession& session)
{
    return session.Recorder().Macro() || session.Macros().IsPlaying();
}

// The macro of the name; a missing one is told.
std::shared_ptr<CTermoraMacro> FindMacroOrTell(CTermoraPersistentData& store, const QString& name)
{
    std::shared_ptr<CTermoraMacro> macro = store.FindMacro(name);
    // The null is still returned after the message, so callers have to test it and stop.
    if (!macro)
        platform::messageBox(FormatString(LoadResourceString(sessiontext::MacroNotFound), name),
                             QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return macro;
}

} // namespace

std::uint32_t CMainFrame::ActiveMacroGroup() const
{
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return 0;
    // The type of the session's keyboard map decides first. The group of the requested terminal
    // family counts only when the session has no map that can be found.
    if (const std::shared_ptr<CTermoraKeyboardMap> map = ActiveKeyboardMap())
        return map->GetType();
    return GetGroupFromName(GetGroupName(session->RequestedFamily()));
}

// The order of the names matters: RebuildMacroLists numbers the items by it and RunMacroCommand
// turns an item's place back into a name by calling this again. A change to the recent names, the
// macros or the active group therefore needs UpdateMacroMenus. The result is not cut to nine; the
// callers do that.
QStringList CMainFrame::MacroListNames() const
{
    QStringList names;
    const std::uint32_t group = ActiveMacroGroup();
    for (const QString& name : m_store.RecentMacros().names()) {
        // A recent name may belong to a macro that is gone or to another group; such a name is
        // left out and the following ones move up a place.
        const std::shared_ptr<CTermoraMacro> macro = m_store.FindMacro(name);
        if (macro && macro->GetGroup() == group)
            names.append(name);
    }
    return names;
}

bool CMainFrame::UpdateMacroCommand(QAction& action)
{
    const std::uint32_t id = MainMenuResource::CommandOf(&action);
    const std::optional<std::pair<std::uint32_t, int>> entry = MacroListEntry(id);
    // False tells UpdateCommand that the item is no macro item, so that it goes on to ask the
    // view.
    if (!entry && id != menuid::StartRecording && id != menuid::StopRecording
        && id != menuid::CancelReplay)
        return false;
    CTermoraSession* session = GetActiveSession();
    const MenuPolicies policies = CurrentMenuPolicies();
    const bool recordingBarred = policies.macrosMenuDisabled || policies.macroRecordingDisabled;
    // A null session makes this false, and the tests below begin with it, so *session is not
    // reached without a session.
    bool enabled = session != nullptr && !policies.macrosMenuDisabled;
    if (id == menuid::StartRecording) {
        enabled = enabled && !recordingBarred && !HasCurrentMacro(*session);
    } else if (id == menuid::StopRecording) {
        enabled = enabled && !recordingBarred && session->Recorder().Macro()
                  && session->Recorder().Macro()->IsRecording();
    } else if (id == menuid::CancelReplay) {
        enabled = enabled && HasCurrentMacro(*session);
    } else {
        // An empty list's placeholder carries the same id as a first macro would, the base itself.
        // Its text is the one thing that tells them apart, which is why the text is compared here.
        enabled = enabled && !HasCurrentMacro(*session) && action.text() != m_emptyListText
                  && !(entry->first == menuid::EditMacro && policies.macroRecordingDisabled);
    }
    action.setEnabled(enabled);
    return true;
}

bool CMainFrame::RunMacroCommand(std::uint32_t id)
{
    const std::optional<std::pair<std::uint32_t, int>> entry = MacroListEntry(id);
    if (!entry && id != menuid::StartRecording && id != menuid::StopRecording
        && id != menuid::CancelReplay)
        return false;
    CTermoraSession* session = GetActiveSession();
    const MenuPolicies policies = CurrentMenuPolicies();
    // True means that the id was a macro command, not that something was done. The conditions are
    // tested here again instead of relying on a greyed item.
    if (!session || policies.macrosMenuDisabled)
        return true;
    if (id == menuid::CancelReplay) {
        if (session->Macros().IsPlaying())
            session->Macros().Cancel();
        return true;
    }
    if (id == menuid::StartRecording || id == menuid::StopRecording) {
        if (policies.macroRecordingDisabled)
            return true;
        if (id == menuid::StartRecording)
            StartRecording(*session);
        else
            StopRecording(*session);
        return true;
    }
    if (HasCurrentMacro(*session))
        return true;
    QString name;
    // Place 9 is "More Macros...": the name comes from the dialog, which gets the same group that
    // filters the lists. Cancelling or an empty choice ends the command.
    if (entry->second == 9) {
        CMacroSelectDialog dialog(m_store, ActiveMacroGroup(), this);
        if (!dialog.DoModal() || dialog.ChosenName().isEmpty())
            return true;
        name = dialog.ChosenName();
    } else {
        const QStringList names = MacroListNames();
        // The list may be shorter than the item's place. With two names, places 2 to 8 do nothing.
        if (entry->second >= names.size())
            return true;
        name = names[entry->second];
    }
    std::shared_ptr<CTermoraMacro> macro = FindMacroOrTell(m_store, name);
    if (!macro)
        return true;
    if (entry->first == menuid::ReplayMacro) {
        // The player takes over this reference, so macro is empty afterwards.
        session->Macros().Play(std::move(macro));
    } else if (entry->first == menuid::EditMacro) {
        if (policies.macroRecordingDisabled)
            return true;
        const std::shared_ptr<CTermoraKeyboardMap> map = ActiveKeyboardMap();
        // The editor works on the stored macro itself, not on a copy. It gets a callback that
        // rebuilds the lists and one that opens the help topic; the macros are saved when it
        // returns true.
        if (CTermoraEditMacroDialog::Edit(
                *macro, map.get(), m_store, this, [this] { UpdateMacroMenus(); },
                [] {
                    if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
                        app->WinHelp(helptopic::MacroEditor);
                }))
            m_store.SaveMacros();
    } else if (entry->first == menuid::AssignMacroKey) {
        AssignMacroKey(name);
    } else {
        // The macro's keys go only with the macro, once the user has said Yes.
        if (!m_store.DeleteMacro(name, true))
            return true;
        if (const std::shared_ptr<CTermoraKeyboardMap> map = ActiveKeyboardMap()) {
            map->RemoveFunctionKeys(kPlayMacroFunction, name);
            m_store.SaveKeyboardMaps();
        }
        UpdateMacroMenus();
    }
    return true;
}

void CMainFrame::AssignMacroKey(const QString& name)
{
    const std::shared_ptr<CTermoraKeyboardMap> map = ActiveKeyboardMap();
    if (!map)
        return;
    KEYMAPENTRY entry;
    // The function together with the name is what identifies the key. RebuildMacroLists looks for
    // the same pair to show the key text, and deleting a macro removes keys by it.
    entry.functionId = kPlayMacroFunction;
    entry.data = name;
    entry.group = KeyGroupMacro;
    // The map is saved and the menus are rebuilt only after a successful assignment; otherwise
    // both stay as they are.
    if (!map->AssignKey(std::move(entry), CTypeKeyDialog::Capture(this), true))
        return;
    m_store.SaveKeyboardMaps();
    UpdateMacroMenus();
}

// Returns 1 when a replay was started and 0 in every other case. The policy that closes the Macros
// menu stops a replay by name too.
int CMainFrame::PlayMacroByName(const QString& name)
{
    CTermoraSession* session = GetActiveSession();
    if (!session || CurrentMenuPolicies().macrosMenuDisabled || HasCurrentMacro(*session))
        return 0;
    std::shared_ptr<CTermoraMacro> macro = FindMacroOrTell(m_store, name);
    if (!macro)
        return 0;
    session->Macros().Play(std::move(macro));
    return 1;
}

void CMainFrame::StartRecording(CTermoraSession& session)
{
    if (HasCurrentMacro(session))
        return;
    // The macro has no name yet, since StopRecording asks for it at the end. It takes the family
    // the session requested, and its recording flag is set before the recorder gets it.
    auto macro = std::make_shared<CTermoraMacro>(QString(), session.RequestedFamily());
    macro->SetRecording(true);
    session.Recorder().SetMacro(std::move(macro));
    UpdateIndicators();
}

void CMainFrame::StopRecording(CTermoraSession& session)
{
    // This shared pointer keeps the macro alive once the recorder's slot has been emptied below.
    std::shared_ptr<CTermoraMacro> macro = session.Recorder().Macro();
    if (!macro || !macro->IsRecording())
        return;
    macro->SetRecording(false);
    // The slot is emptied first: the name dialog runs a modal loop.
    session.Recorder().SetMacro(nullptr);
    UpdateIndicators();
    // A recording without text is dropped with no question asked. One with text reaches the store
    // only if the name dialog succeeds; otherwise it is lost when this method returns.
    if (!macro->GetText().isEmpty() && MacroSaveAs::Run(*macro, m_store, this)) {
        m_store.AddMacro(std::move(macro), true);
        UpdateMacroMenus();
    }
}
