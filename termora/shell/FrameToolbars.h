#pragma once
// The main frame's toolbars: a window for every toolbar of the settings store, which of them the
// shown session's profile shows (the standard bar, its keypad bar and its custom bar), the View
// commands that switch them, and the command strings of custom buttons. Button clicks go to the
// frame's command handler. A bar's window is made when it is first shown or asked for (Find,
// Windows): the frame starts with the standard bar alone.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CTermoraPersistentData;
class CTermoraSessionProfile;
class CTermoraToolbar;
class CTermoraToolbarWindow;
class QMainWindow;

class FrameToolbars
{
public:
    FrameToolbars(CTermoraPersistentData& store, QMainWindow& frame,
                  std::function<void(std::uint32_t)> runCommand,
                  std::function<void(int)> help);

    // Makes the standard bar's window (the one a frame shows at first).
    void Create();
    // Shows the bars the profile asks for (none of them hidden in full screen unless kept).
    void Apply(const CTermoraSessionProfile* profile, bool barsShown);
    // View > Standard, Keypad and Custom Toolbar: switches the bar in the profile; false for
    // other commands.
    bool RunCommand(std::uint32_t id, CTermoraSessionProfile* profile);
    // Whether the View command's bar shows (for its check mark); nothing for other commands.
    std::optional<bool> IsShown(std::uint32_t id) const;
    // The bar whose custom button the id is: the standard bar for menuid::FirstCustomCommand + 1 to
    // + 29, else the custom bar of the shown session's profile (the last Apply); null when there is
    // none.
    std::shared_ptr<CTermoraToolbar> CommandBar(std::uint32_t id) const;
    // The command string of that bar's button; empty without the bar or a command.
    QString CustomCommand(std::uint32_t id) const;

    // The bar's window (made now when it was not), or null when the store has no such bar.
    CTermoraToolbarWindow* Find(const QString& name);
    // The window of every toolbar of the store (those not made yet made now).
    const QList<CTermoraToolbarWindow*>& Windows();
    // Whether the store has a toolbar of the window id (0xE800 to 0xE8FF: the frame's own bars).
    bool HasBarOfId(int controlId) const;
    // The window of the store's toolbar of that name, else of that window id (made now when it
    // was not); null when there is none.
    CTermoraToolbarWindow* FindSaved(const QString& name, int controlId);
    // The Toolbars page's Customize: the named bar's window (made now when it was not) opens
    // its customise dialog, and the bar keeps the layout it leaves. False without a window.
    bool CustomizeBar(const QString& name);
    // The named bar's window shows the bar's kept layout again (its resource's when it keeps
    // none).
    void ReloadBar(const QString& name);
    // The named bar's window, when it was made, is made anew from the bar (shown as it was).
    void RemakeBar(const QString& name);
    // The windows made so far.
    const QList<CTermoraToolbarWindow*>& MadeWindows() const { return m_windows; }

private:
    CTermoraToolbarWindow* Standard() const;
    CTermoraToolbarWindow* Made(const QString& name) const;
    // The bar's window, made when it was not; null when it cannot be made.
    CTermoraToolbarWindow* WindowOf(const std::shared_ptr<CTermoraToolbar>& bar);
    // Whether the bar is among those the last Apply showed.
    bool Chosen(const CTermoraToolbar& bar, std::uint32_t options) const;

    CTermoraPersistentData& m_store;
    QMainWindow& m_frame;
    std::function<void(std::uint32_t)> m_runCommand;
    std::function<void(int)> m_help;
    QList<CTermoraToolbarWindow*> m_windows;
    QString m_keypadName;
    QString m_customName;
};
