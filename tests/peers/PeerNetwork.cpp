#include "tests/peers/PeerNetwork.h"

#include "platform/MessagePump.h"
#include "tests/peers/ProcessTicks.h"
#include "testsupport/ClosedPort.h"

#include <QFile>
#include <QList>

#include <dirent.h>
#include <unistd.h>

namespace peers {

namespace {

constexpr char kListenState[] = "0A"; // TCP_LISTEN in the "st" column

constexpr int kInodeField = 9;

// Lines of /proc/net/tcp{,6}: "sl local_address rem_address st tx:rx tr:when retrnsmt uid
// timeout inode ...", the local address as hex address ':' hex port. The inodes of the sockets
// that listen on the port are added to `inodes` (when given); true when there is one.
bool tableHasListener(const char* table, unsigned port, QList<QByteArray>* inodes = nullptr)
{
    QFile file(QString::fromLatin1(table));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool found = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() <= kInodeField || fields[3] != kListenState)
            continue;
        const qsizetype colon = fields[1].lastIndexOf(':');
        bool ok = false;
        if (colon >= 0 && fields[1].mid(colon + 1).toUInt(&ok, 16) == port && ok) {
            found = true;
            if (inodes)
                inodes->append(fields[kInodeField]);
        }
    }
    return found;
}

// The process group of a process, or -1.
long processGroupOf(const char* pid)
{
    const QList<QByteArray> fields = processStatFields(pid);
    bool ok = false;
    const long group = fields.size() > 2 ? fields[2].toLong(&ok) : -1;
    return ok ? group : -1;
}

enum class Holder { Nobody, Peer, Other };

// Who holds the listening socket on the port: a process of the group, another program, nobody.
// A process of the group whose descriptors cannot be read (it changed to another account) counts
// as holding it: it cannot be told apart.
Holder listenerHolder(long group, unsigned port)
{
    QList<QByteArray> inodes;
    tableHasListener("/proc/net/tcp", port, &inodes);
    tableHasListener("/proc/net/tcp6", port, &inodes);
    if (inodes.isEmpty())
        return Holder::Nobody;
    QList<QByteArray> links;
    for (const QByteArray& inode : inodes)
        links.append("socket:[" + inode + ']');
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return Holder::Peer;
    Holder holder = Holder::Other;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || processGroupOf(entry->d_name) != group)
            continue;
        const QByteArray fdFolder = QByteArray("/proc/") + entry->d_name + "/fd";
        DIR* descriptors = ::opendir(fdFolder.constData());
        if (!descriptors) {
            holder = Holder::Peer;
            break;
        }
        while (const dirent* fd = ::readdir(descriptors)) {
            char target[64] = {};
            const QByteArray fdPath = fdFolder + '/' + fd->d_name;
            const ssize_t length = ::readlink(fdPath.constData(), target, sizeof target - 1);
            if (length > 0 && links.contains(QByteArray(target, int(length)))) {
                holder = Holder::Peer;
                break;
            }
        }
        ::closedir(descriptors);
        if (holder == Holder::Peer)
            break;
    }
    ::closedir(processes);
    return holder;
}

// A TCP port of 127.0.0.1 that is free now (another program can take it before the peer binds it).
unsigned freePort()
{
    return ClosedPort().port();
}

// Whether something listens on the TCP port (IPv4 or IPv6), as the kernel's socket tables in
// /proc/net tell: a probe connection would be taken for a client by some peers.
bool isListening(unsigned port)
{
    return tableHasListener("/proc/net/tcp", port) || tableHasListener("/proc/net/tcp6", port);
}

} // namespace

unsigned waitReportedPort(PeerProcess& process, const QRegularExpression& pattern,
                          std::uint32_t timeoutMs)
{
    unsigned port = 0;
    platform::pumpUntil(
        [&] {
            for (const QByteArray& text : {process.output(), process.errors()}) {
                const QRegularExpressionMatch match = pattern.match(QString::fromLocal8Bit(text));
                if (match.hasMatch()) {
                    port = match.captured(1).toUInt();
                    return true;
                }
            }
            return !process.running();
        },
        timeoutMs);
    return port;
}

QRegularExpression scriptPortLine()
{
    return QRegularExpression(QStringLiteral("listening on port (\\d+)"));
}

unsigned startOpensslServer(PeerProcess& process, const QString& openssl,
                            const QStringList& arguments, unsigned port)
{
    // It says "ACCEPT" once it listens, with the address when it was given port 0.
    if (!process.start(openssl, QStringList{"s_server", "-accept",
                                            QStringLiteral("127.0.0.1:%1").arg(port)}
                                    + arguments))
        return 0;
    if (port != 0)
        return process.waitForOutput("ACCEPT") ? port : 0;
    return waitReportedPort(process,
                            QRegularExpression(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)")));
}

bool startOnFreePort(PeerProcess& process, unsigned& port,
                     const std::function<bool(unsigned port)>& launch,
                     const std::function<QString()>& describe, QString& error,
                     std::uint32_t timeoutMs)
{
    const bool keep = port != 0;
    for (int attempt = 1;; ++attempt) {
        if (!keep)
            port = freePort();
        error.clear();
        if (!launch(port)) {
            if (error.isEmpty())
                error = QStringLiteral("port %1: %2").arg(port).arg(describe());
            return false;
        }
        Holder holder = Holder::Nobody;
        platform::pumpUntil(
            [&] {
                if (isListening(port))
                    holder = listenerHolder(long(process.processId()), port);
                return holder != Holder::Nobody || !process.running();
            },
            timeoutMs);
        if (holder == Holder::Peer && process.running())
            return true;
        const QString why = holder == Holder::Other ? QStringLiteral("another program listens there")
                            : !process.running()    ? QStringLiteral("the peer ended before it listened")
                                                    : QStringLiteral("the peer did not listen in time");
        error = QStringLiteral("port %1 (try %2 of %3): %4; %5")
                    .arg(port)
                    .arg(attempt)
                    .arg(keep ? 1 : kStartAttempts)
                    .arg(why, describe());
        process.stop();
        // A peer that runs on without listening (cupsd, Hercules) may have found the port taken
        // as well: by a socket of another program that holds it without listening, which shows
        // in no listener table.
        if (keep || attempt >= kStartAttempts)
            return false;
    }
}

} // namespace peers
