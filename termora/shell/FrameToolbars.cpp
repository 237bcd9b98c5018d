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
    // The standard bar first, so it docks at the start of the top row.
    for (const bool standard : {true, false}) {
        for (const auto& entry : m_store.Toolbars()) {
            const std::shared_ptr<CTermoraToolbar>& bar = entry.second;
            if ((bar->GetType() == 0) != standard || Find(bar->GetName()))
                continue;
            auto* window = new CTermoraToolbarWindow(bar, m_store, &m_frame);
            if (!window->CreateInFrame()) {
                delete window;
                continue;
            }
            window->LoadButtons();
            window->SetHelpHandler(m_help);
            QObject::connect(window, &MCCustToolBar::commandTriggered, &m_frame,
                             [this](int id) { m_runCommand(std::uint32_t(id)); });
            m_windows.append(window);
        }
    }
}

CTermoraToolbarWindow* FrameToolbars::Find(const QString& name) const
{
    for (CTermoraToolbarWindow* window : m_windows) {
        if (window->Bar().GetName().compare(name, Qt::CaseInsensitive) == 0)
            return window;
    }
    return nullptr;
}

CTermoraToolbarWindow* FrameToolbars::Standard() const
{
    for (CTermoraToolbarWindow* window : m_windows) {
        if (window->Bar().GetType() == 0)
            return window;
    }
    return nullptr;
}

void FrameToolbars::Apply(const CTermoraSessionProfile* profile, bool barsShown)
{
    const std::uint32_t options = profile ? profile->DisplayOptions : dispopt::StandardToolbar;
    m_keypadName = profile ? profile->KeypadToolbarName : QString();
    m_customName = profile ? profile->CustomToolbarName : QString();
    for (CTermoraToolbarWindow* window : m_windows) {
        const CTermoraToolbar& bar = window->Bar();
        // The settings pages change the bars' columns in place.
        if (bar.GetColumns() > 0)
            window->SetColumns(bar.GetColumns());
        bool shown = false;
        if (bar.GetType() == 0)
            shown = options & dispopt::StandardToolbar;
        else if (bar.GetName().compare(m_keypadName, Qt::CaseInsensitive) == 0)
            shown = options & dispopt::KeypadToolbar;
        else if (bar.GetName().compare(m_customName, Qt::CaseInsensitive) == 0)
            shown = options & dispopt::CustomToolbar;
        window->setVisible(barsShown && shown);
    }
}

namespace {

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
        profile->DisplayOptions ^= bit;
        profile->Modified = true;
        m_store.Save();
        Apply(profile, true);
    } else if (id == menuid::StandardToolbar) {
        if (CTermoraToolbarWindow* standard = Standard())
            standard->setVisible(standard->isHidden());
    }
    return true;
}

std::optional<bool> FrameToolbars::IsShown(std::uint32_t id) const
{
    if (barBit(id) == 0)
        return std::nullopt;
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

QString FrameToolbars::CustomCommand(std::uint32_t id) const
{
    if (CTermoraToolbarWindow* custom = Find(m_customName)) {
        const QString text = custom->Bar().GetButtonCommand(int(id));
        if (!text.isEmpty())
            return text;
    }
    for (CTermoraToolbarWindow* window : m_windows) {
        const QString text = window->Bar().GetButtonCommand(int(id));
        if (!text.isEmpty())
            return text;
    }
    return QString();
}
