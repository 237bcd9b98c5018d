#pragma once
// The program's icon in the notification area, with its popup menu ("&Restore", "&About",
// "E&xit"; the first item is the default and runs on a double click). Menu commands go to the
// notification target as command ids. The desktop's tray re-registers the icon itself when its
// panel restarts. Desktops without a notification area have no icon: SetIcon then fails and the
// program stays a plain window. GUI thread only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace platform {
class CommandTarget;
}

class CTrayIcon : public QObject
{
public:
    // Command ids of the popup menu.
    static constexpr std::uint32_t ID_RESTORE = 32776;
    static constexpr std::uint32_t ID_APP_ABOUT = 57664;
    static constexpr std::uint32_t ID_TRAY_EXIT = 32777;

    // Whether the desktop has a notification area; replaceable for tests.
    static std::function<bool()> trayAvailable;

    explicit CTrayIcon(std::uint32_t id);
    ~CTrayIcon() override;

    void SetNotifyWindow(platform::CommandTarget* target) { m_target = target; }
    // Shows the icon with the tip of the string of that id; 0 removes it. False when there is no
    // notification area to show it in.
    bool SetIcon(std::uint32_t id);
    bool IsShown() const { return m_shown; }
    const QString& Tip() const { return m_tip; }
    QMenu* Menu() const { return m_menu.get(); }

    // A double click runs the menu's first item.
    void OnDoubleClick();

private:
    void SendCommand(std::uint32_t id);

    std::uint32_t m_id;
    platform::CommandTarget* m_target = nullptr;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QString m_tip;
    bool m_shown = false;
};
