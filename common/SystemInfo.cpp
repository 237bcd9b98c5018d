/*
 * Answers questions about the machine and user: fixed values for the Windows version, and names
 * taken from the environment, the host and the password database.
 */
#include "common/SystemInfo.h"

#include <QStringList>

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr qsizetype kComputerNameLength = 15;    // a NetBIOS computer name
constexpr qsizetype kUserNameLength = 256;

} // namespace

int GetWindowsVersionCode()
{
    return 0;
}

bool IsWindowsNT()
{
    return true;
}

QString GetClientComputerName(bool preferClient)
{
    if (preferClient) {
        const QString client = qEnvironmentVariable("CLIENTNAME");
        // A client name is returned as it is set, neither upper-cased nor cut to 15 characters.
        if (!client.isEmpty() && client.compare(u"Console", Qt::CaseInsensitive) != 0)
            return client;
    }
    char host[HOST_NAME_MAX + 1] = {};
    // The last byte stays zero, so even a cut-off name is terminated.
    if (gethostname(host, sizeof host - 1) != 0)
        return QString();
    // The name goes to hosts as a device name, which they match exactly against names in the
    // Windows computer-name form.
    return QString::fromLocal8Bit(host).toUpper().left(kComputerNameLength);
}

QString GetLogonUserName()
{
    QString name;
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    std::vector<char> buffer(bufferSize > 0 ? std::size_t(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also returns 0, but with found null. The name points into buffer and
    // is copied while that still exists.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.left(kUserNameLength);
}
