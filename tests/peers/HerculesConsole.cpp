/*
 * Runs the Hercules emulator as a child process on a free loopback port, with the logo file
 * written to a folder of its own. A start needs both hercules and env, and fails before launching
 * when either is missing or the logo can't be written.
 */
#include "tests/peers/HerculesConsole.h"

#include "tests/peers/PeerNetwork.h"

#include <QFileInfo>

QString HerculesConsole::program()
{
    return PeerProcess::find(QStringLiteral("hercules"));
}

HerculesConsole::~HerculesConsole()
{
    m_process.stop();
}

bool HerculesConsole::start(const QByteArray& logo)
{
    const QString hercules = program();
    const QString env = PeerProcess::find(QStringLiteral("env"));
    if (hercules.isEmpty() || env.isEmpty() || !m_folder.isValid()
        || !m_folder.write(QStringLiteral("logo.txt"), logo))
        return false;
    // The configuration takes its port from the environment. Run in the folder (Hercules runs
    // ./hercules.rc when there is one); -d: no commands from standard input.
    const QString folder = QFileInfo(m_folder.path(QStringLiteral("logo.txt"))).absolutePath();
    // env changes into the folder, sets the port variable and then becomes hercules, so m_process
    // holds the emulator itself and stop() ends it.
    const auto launch = [&](unsigned port) {
        return m_process.start(env, {QStringLiteral("-C"), folder,
                                     QStringLiteral("HERCULES_CONSOLE_PORT=%1").arg(port), hercules,
                                     QStringLiteral("-d"), QStringLiteral("-f"),
                                     QStringLiteral(TERMORA_HERCULES_CONFIG), QStringLiteral("-b"),
                                     QStringLiteral("logo.txt")});
    };
    m_port = 0;
    return peers::startOnFreePort(m_process, m_port, launch,
                                  [this] { return m_process.describe(); }, m_failure);
}
