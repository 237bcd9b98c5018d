#pragma once
// What a page of the session settings dialog may ask of the dialog that holds it: the settings
// store, the modified flag and Apply, help, the re-application of a stored profile to the open
// sessions, the key list's printer, and the few policies and limits the pages check against.

#include "termora/dialogs/CKeyListDialog.h"

#include <QString>

#include <cstdint>
#include <functional>

class CTermoraPersistentData;
class CTermoraSessionProfile;
class SessionSettingsPage;

// The main frame's toolbar windows, as the Toolbars page customises them.
struct ToolbarWindows
{
    // Makes the named toolbar's window when it has none and opens its customise dialog; the
    // toolbar then holds the layout the dialog left. False when the window cannot be made.
    std::function<bool(const QString& name)> customize;
    // The named toolbar's window shows the layout the toolbar holds again.
    std::function<void(const QString& name)> reload;
    // The named toolbar's window, when it has one, is made anew: it takes the toolbar's dockable,
    // columns and labels, which a window reads only when it is made.
    std::function<void(const QString& name)> remake;
};

class SessionSettingsOwner
{
public:
    virtual ~SessionSettingsOwner() = default;

    virtual CTermoraPersistentData& Store() = 0;
    // Sets or clears the modified flag; Apply follows it.
    virtual void SetModified(bool modified) = 0;
    // Only enables or disables Apply.
    virtual void EnableApply(bool enabled) = 0;
    // Opens a help topic as context help.
    virtual void Help(std::uint32_t topic) = 0;
    // Every open session re-applies its settings (profile: the one that changed, or null).
    virtual void ApplySettings(CTermoraSessionProfile* profile) = 0;
    // The highest session number the main frame gives.
    virtual int MaximumSessions() const = 0;
    // The policy DisableSecurityChanges.
    virtual bool SecurityChangesDisabled() const = 0;
    virtual bool IsCurrentPage(const SessionSettingsPage* page) const = 0;
    // How the keyboard map editor's key list prints; none: it cannot print.
    virtual CKeyListDialog::Printer KeyListPrinter() const { return {}; }
    // The main frame's toolbar windows; none: toolbars cannot be customised here.
    virtual const ToolbarWindows* Toolbars() const { return nullptr; }
    // The program's install folder, where the code page dialog lists the code pages; empty when
    // unknown.
    virtual QString InstallFolder() const { return QString(); }
};
