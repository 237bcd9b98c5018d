/*
 * Turns the toolbars of the settings store into windows of the main frame, keeping one window per
 * bar name and comparing names without regard to case. Some lookups see only the windows already
 * made (Made, Standard); others fall back to the store and let WindowOf make the missing one
 * (Find, FindSaved). Apply keeps the profile's keypad and custom bar names, which IsShown and
 * CommandBar read later, so their answers follow the last Apply. RunCommand changes a bit in the
 * profile, saves the store and goes back through Apply.
 */
#include "termora/shell/FrameToolbars.h"

#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraToolbar.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/CTermoraToolbarWindow.h"
#include "termora/shell/MainMenuResource.h"

#include <QMainWindow>

FrameToolbars::FrameToolbars(CTermoraPersistentData& store, QMainWindow& frame,
                             std::function<void(std::uint32_t)> runCommand,
                             std::function<void(int)> help)
    : m_store(store), m_frame(frame), m_runCommand(std::move(runCommand)), m_help(std::move(help))
{
}

void FrameToolbars::Create()
{
    for (const auto& entry : m_store.Toolbars())
        if (entry.second->GetType() == 0)
            WindowOf(entry.second);
}

CTermoraToolbarWindow* FrameToolbars::WindowOf(const std::shared_ptr<CTermoraToolbar>& bar)
{
    if (CTermoraToolbarWindow* made = Made(bar->GetName()))
        return made;
    auto* window = new CTermoraToolbarWindow(bar, m_store, &m_frame);
    // A window that fails here is deleted before it is listed, so the next request for the bar
    // tries again from the start.
    if (!window->CreateInFrame()) {
        delete window;
        return nullptr;
    }
    window->LoadButtons();
    window->SetHelpHandler(m_help);
    // The frame is the context object, so the connection ends with the window or the frame,
    // whichever goes first. The lambda uses this object, which therefore has to live as long as
    // the clicks can come.
    QObject::connect(window, &MCCustToolBar::commandTriggered, &m_frame,
                     [this](int id) { m_runCommand(std::uint32_t(id)); });
    m_windows.append(window);
    return window;
}

CTermoraToolbarWindow* FrameToolbars::Made(const QString& name) const
{
    for (CTermoraToolbarWindow* window : m_windows) {
        if (window->Bar().GetName().compare(name, Qt::CaseInsensitive) == 0)
            return window;
    }
    return nullptr;
}

CTermoraToolbarWindow* FrameToolbars::Find(const QString& name)
{
    if (CTermoraToolbarWindow* made = Made(name))
        return made;
    for (const auto& entry : m_store.Toolbars())
        if (entry.second->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return WindowOf(entry.second);
    return nullptr;
}

bool FrameToolbars::HasBarOfId(int controlId) const
{
    if (controlId >= 0xE800 && controlId <= 0xE8FF)
        return true;
    for (const auto& entry : m_store.Toolbars())
        if (entry.second->GetType() != 0 && entry.second->GetId() == controlId)
            return true;
    return false;
}

CTermoraToolbarWindow* FrameToolbars::FindSaved(const QString& name, int controlId)
{
    // Standard sees only windows already made, so this gives null until Create or Windows has run.
    if (controlId == CTermoraToolbarWindow::kStandardBarId)
        return Standard();
    if (!name.isEmpty()) {
        // A name that is found settles the matter: if its window has another id the answer is
        // null, and the search by id below is not tried. That search serves an empty name or one
        // that finds no window.
        if (CTermoraToolbarWindow* named = Find(name))
            return named->ControlId() == controlId ? named : nullptr;
    }
    for (const auto& entry : m_store.Toolbars())
        if (entry.second->GetType() != 0 && entry.second->GetId() == controlId)
            return WindowOf(entry.second);
    return nullptr;
}

bool FrameToolbars::CustomizeBar(const QString& name)
{
    CTermoraToolbarWindow* window = Find(name);
    if (!window)
        return false;
    window->Customize();
    window->KeepLayout();
    return true;
}

void FrameToolbars::ReloadBar(const QString& name)
{
    // Made rather than Find: a bar without a window has nothing to refresh, as WindowOf loads the
    // buttons when the window is made.
    CTermoraToolbarWindow* window = Made(name);
    if (!window)
        return;
    if (window->Bar().SavedButtons().empty())
        window->SetButtonArray(window->LoadedButtons());
    window->LoadButtons();
}

void FrameToolbars::RemakeBar(const QString& name)
{
    CTermoraToolbarWindow* old = Made(name);
    if (!old)
        return;
    // Taken before the old window goes, since the new one is built from the same shared bar
    // object.
    const std::shared_ptr<CTermoraToolbar> bar = old->SharedBar();
    // isHidden tells the bar's own state; isVisible would also be false while the frame itself is
    // not on the screen.
    const bool shown = !old->isHidden();
    // The old window must leave the list before WindowOf runs, or Made would find it by name and
    // hand it back. Its deletion waits for the event loop, so a call that came from one of its own
    // handlers can still return through it.
    m_windows.removeOne(old);
    m_frame.removeToolBar(old);
    old->hide();
    old->deleteLater();
    if (CTermoraToolbarWindow* made = WindowOf(bar))
        made->setVisible(shown);
}

// The reference is to the live list, which WindowOf and RemakeBar change; a caller that may cause
// either while looping needs a copy.
const QList<CTermoraToolbarWindow*>& FrameToolbars::Windows()
{
    // The standard bar first, so it docks at the start of the top row.
    Create();
    for (const auto& entry : m_store.Toolbars())
        WindowOf(entry.second);
    return m_windows;
}

CTermoraToolbarWindow* FrameToolbars::Standard() const
{
    for (CTermoraToolbarWindow* window : m_windows) {
        if (window->Bar().GetType() == 0)
            return window;
    }
    return nullptr;
}

bool FrameToolbars::Chosen(const CTermoraToolbar& bar, std::uint32_t options) const
{
    if (bar.GetType() == 0)
        return options & dispopt::StandardToolbar;
    // The keypad name is tested first, so a bar that the profile names for both uses follows the
    // keypad bit alone.
    if (bar.GetName().compare(m_keypadName, Qt::CaseInsensitive) == 0)
        return options & dispopt::KeypadToolbar;
    if (bar.GetName().compare(m_customName, Qt::CaseInsensitive) == 0)
        return options & dispopt::CustomToolbar;
    return false;
}

void FrameToolbars::Apply(const CTermoraSessionProfile* profile, bool barsShown)
{
    const std::uint32_t options = profile ? profile->DisplayOptions : dispopt::StandardToolbar;
    // Kept even when barsShown is false, because button commands and check marks still depend on
    // these names while the bars are hidden.
    m_keypadName = profile ? profile->KeypadToolbarName : QString();
    m_customName = profile ? profile->CustomToolbarName : QString();
    // A bar shown for the first time gets its window now.
    if (barsShown)
        for (const auto& entry : m_store.Toolbars())
            if (Chosen(*entry.second, options))
                WindowOf(entry.second);
    for (CTermoraToolbarWindow* window : m_windows) {
        const CTermoraToolbar& bar = window->Bar();
        // The settings pages change the bars' columns in place.
        if (bar.GetColumns() > 0)
            window->SetColumns(bar.GetColumns());
        // Every made window is set, not only the chosen ones, so bars of the profile shown before
        // disappear here. They stay in the list and are used again.
        window->setVisible(barsShown && Chosen(bar, options));
    }
}

namespace {

// Gives 0 for any id that is not one of the three View commands; RunCommand and IsShown take that
// as "not mine".
std::uint32_t barBit(std::uint32_t id)
{
    switch (id) {
    case menuid::StandardToolbar:
        return dispopt::StandardToolbar;
    case menuid::KeypadToolbar:
        return dispopt::KeypadToolbar;
    case menuid::CustomToolbar:
        return dispopt::CustomToolbar;
    default:
        return 0;
    }
}

} // namespace

bool FrameToolbars::RunCommand(std::uint32_t id, CTermoraSessionProfile* profile)
{
    const std::uint32_t bit = barBit(id);
    if (bit == 0)
        return false;
    if (profile) {
        // The bar comes or goes as it is seen now: a floating bar closed by its own window button
        // left the profile's bit set.
        if (IsShown(id).value_or(false))
            profile->DisplayOptions &= ~bit;
        else
            profile->DisplayOptions |= bit;
        profile->Modified = true;
        m_store.Save();
        // If the bit was set already, the options did not change, and this call is what brings the
        // closed bar back.
        Apply(profile, true);
    } else if (id == menuid::StandardToolbar) {
        // Without a profile there is no bit to keep, so the standard bar's window is switched
        // directly and nothing is saved.
        if (CTermoraToolbarWindow* standard = Standard())
            standard->setVisible(standard->isHidden());
    }
    return true;
}

std::optional<bool> FrameToolbars::IsShown(std::uint32_t id) const
{
    if (barBit(id) == 0)
        return std::nullopt;
    // Only made windows are searched: a bar whose window does not exist yet counts as not shown.
    for (CTermoraToolbarWindow* window : m_windows) {
        const CTermoraToolbar& bar = window->Bar();
        const bool matches =
            (id == menuid::StandardToolbar && bar.GetType() == 0)
            || (id == menuid::KeypadToolbar
                && bar.GetName().compare(m_keypadName, Qt::CaseInsensitive) == 0)
            || (id == menuid::CustomToolbar
                && bar.GetName().compare(m_customName, Qt::CaseInsensitive) == 0);
        if (matches)
            return !window->isHidden();
    }
    return false;
}

std::shared_ptr<CTermoraToolbar> FrameToolbars::CommandBar(std::uint32_t id) const
{
    // Every custom bar numbers its buttons alike: a button is the standard bar's or the shown
    // custom bar's, never another bar's of the same number.
    const bool standard = id > menuid::FirstCustomCommand && id < menuid::FirstCustomCommand + 30;
    for (const auto& entry : m_store.Toolbars()) {
        const CTermoraToolbar& bar = *entry.second;
        // The test for an empty name keeps an unnamed bar in the store from passing for the custom
        // bar when the profile names none.
        if (standard ? bar.GetType() == 0
                     : !m_customName.isEmpty()
                           && bar.GetName().compare(m_customName, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return nullptr;
}

QString FrameToolbars::CustomCommand(std::uint32_t id) const
{
    // The bars' commands are the store's, whether their windows were made or not.
    const std::shared_ptr<CTermoraToolbar> bar = CommandBar(id);
    return bar ? bar->GetButtonCommand(int(id)) : QString();
}
