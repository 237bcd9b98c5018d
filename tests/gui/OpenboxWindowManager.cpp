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
    return QString();
}

bool OpenboxWindowManager::start()
{
    const QString program = PeerProcess::find(QStringLiteral("openbox"));
    if (program.isEmpty() || !m_folder.isValid())
        return false;
    // Openbox runs its start-up command once it manages the screen; a window mapped before that
    // (while it has taken the screen but still reads its configuration) may never be shown.
    const QString ready = m_folder.filePath(QStringLiteral("ready"));
    if (!m_process.start(program, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                   QStringLiteral("touch %1").arg(ready)}))
        return false;
    return platform::pumpUntil([&] { return QFile::exists(ready) || !m_process.running(); },
                               kManagingDeadlineMs)
           && m_process.running();
}
