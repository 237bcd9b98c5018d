#include "tests/gui/OpenboxWindowManager.h"

#include "platform/MessagePump.h"
#include "tests/gui/ServerWindows.h"

namespace {

constexpr std::uint32_t kManagingDeadlineMs = 20000;

} // namespace

QString OpenboxWindowManager::missing()
{
    if (PeerProcess::find(QStringLiteral("openbox")).isEmpty())
        return QStringLiteral("openbox (package openbox) is not installed");
    return QString();
}

bool OpenboxWindowManager::start()
{
    const QString program = PeerProcess::find(QStringLiteral("openbox"));
    if (program.isEmpty() || !m_process.start(program, {QStringLiteral("--sm-disable")}))
        return false;
    return platform::pumpUntil([this] { return serverWindowManagerRunning() || !m_process.running(); },
                               kManagingDeadlineMs)
           && m_process.running();
}
