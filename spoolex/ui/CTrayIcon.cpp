/*
 * Wraps the desktop's tray icon: each menu item carries a command id, and choosing it or
 * double-clicking the icon sends an id to the target set by SetNotifyWindow. SetIcon creates the
 * icon on first use, refreshes it afterwards and drops it for id 0.
 */
#include "spoolex/ui/CTrayIcon.h"

#include "common/ResourceText.h"
#include "platform/CommandTarget.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

std::function<bool()> CTrayIcon::trayAvailable = [] {
    return QSystemTrayIcon::isSystemTrayAvailable();
};

CTrayIcon::CTrayIcon(std::uint32_t id) : m_id(id), m_menu(std::make_unique<QMenu>())
{
    const struct
    {
        const char* text;
        std::uint32_t command;
    } items[] = {{"&Restore", ID_RESTORE}, {"&About", ID_APP_ABOUT}, {"E&xit", ID_TRAY_EXIT}};
    for (const auto& item : items) {
        QAction* action = m_menu->addAction(QString::fromLatin1(item.text));
        action->setData(static_cast<uint>(item.command));
        connect(action, &QAction::triggered, this, [this, command = item.command] {
            SendCommand(command);
        });
    }
    m_menu->setDefaultAction(m_menu->actions().first());
}

CTrayIcon::~CTrayIcon()
{
    SetIcon(0);
}

bool CTrayIcon::SetIcon(std::uint32_t id)
{
    if (id == 0) {
        if (m_icon)
            m_icon->hide();
        m_icon.reset();
        m_shown = false;
        return true;
    }
    // Checked before anything changes, so a failure leaves the tip and an icon already shown as
    // they were.
    if (!trayAvailable())
        return false;
    m_tip = LoadResourceString(static_cast<std::uint16_t>(id)).left(128);
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        // QSystemTrayIcon doesn't take ownership of the menu. m_menu is declared before m_icon, so
        // the icon is destroyed first.
        m_icon->setContextMenu(m_menu.get());
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::DoubleClick)
                        OnDoubleClick();
                });
    }
    m_icon->setIcon(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
    m_icon->setToolTip(m_tip);
    m_icon->show();
    m_shown = true;
    return true;
}

void CTrayIcon::OnDoubleClick()
{
    SendCommand(m_menu->actions().first()->data().toUInt());
}

void CTrayIcon::SendCommand(std::uint32_t id)
{
    // The target isn't owned; while none is set, commands are dropped.
    if (m_target)
        m_target->onCommand(id, platform::kCommandNotify, nullptr);
}
