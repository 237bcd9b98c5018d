#include "tests/gui/OpenboxWindowManager.h"

#include "platform/MessagePump.h"

#include <QFile>

namespace {

constexpr std::uint32_t kManagingDeadlineMs = 20000;

} // namespace

QString OpenboxWindowManager::missing()
{
    if (PeerProcess::find(QStringLiteral("openbox")).isEmpty())
        return QStringLiteral("openbox (package openbox) is not installed");
    // The system's configuration binds Print Screen to scrot; without it openbox answers the key
    // with a box of its own, which takes the keyboard from the focused window.
    if (PeerProcess::find(QStringLiteral("scrot")).isEmpty())
        return QStringLiteral("scrot (package scrot), which openbox runs for Print Screen, is not "
                              "installed");
    return QString();
}

bool OpenboxWindowManager::start()
{
    const QString program = PeerProcess::find(QStringLiteral("openbox"));
    const QString env = PeerProcess::find(QStringLiteral("env"));
    if (program.isEmpty() || env.isEmpty() || !m_folder.isValid())
        return false;
    // Openbox runs its start-up command once it manages the screen; a window mapped before that
    // (while it has taken the screen but still reads its configuration) may never be shown.
    const QString ready = m_folder.filePath(QStringLiteral("ready"));
    // Its home is the folder too: what it keeps there and what its bindings run write into it
    // (scrot's screenshots).
    if (!m_process.start(env, {QStringLiteral("HOME=") + m_folder.path(), program,
                               QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                               QStringLiteral("touch %1").arg(ready)}))
        return false;
    return platform::pumpUntil([&] { return QFile::exists(ready) || !m_process.running(); },
                               kManagingDeadlineMs)
           && m_process.running();
}
