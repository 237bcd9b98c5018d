#pragma once
// The main frame's toolbars: a window for every toolbar of the settings store, which of them the
// shown session's profile shows (the standard bar, its keypad bar and its custom bar), the View
// commands that switch them, and the command strings of custom buttons. Button clicks go to the
// frame's command handler.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CTermoraPersistentData;
class CTermoraSessionProfile;
class CTermoraToolbarWindow;
class QMainWindow;

class FrameToolbars
{
public:
    FrameToolbars(CTermoraPersistentData& store, QMainWindow& frame,
                  std::function<void(std::uint32_t)> runCommand,
                  std::function<void(int)> help);

    // Makes the windows of the store's toolbars not made yet.
    void Create();
    // Shows the bars the profile asks for (none of them hidden in full screen unless kept).
    void Apply(const CTermoraSessionProfile* profile, bool barsShown);
    // View > Standard, Keypad and Custom Toolbar: switches the bar in the profile; false for
    // other commands.
    bool RunCommand(std::uint32_t id, CTermoraSessionProfile* profile);
    // Whether the View command's bar shows (for its check mark); nothing for other commands.
    std::optional<bool> IsShown(std::uint32_t id) const;
    // The command string of a custom button: of the shown custom bar first, then the others.
    QString CustomCommand(std::uint32_t id) const;

    CTermoraToolbarWindow* Find(const QString& name) const;
    const QList<CTermoraToolbarWindow*>& Windows() const { return m_windows; }

private:
    CTermoraToolbarWindow* Standard() const;

    CTermoraPersistentData& m_store;
    QMainWindow& m_frame;
    std::function<void(std::uint32_t)> m_runCommand;
    std::function<void(int)> m_help;
    QList<CTermoraToolbarWindow*> m_windows;
    QString m_keypadName;
    QString m_customName;
};
