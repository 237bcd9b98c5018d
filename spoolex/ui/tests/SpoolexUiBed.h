#pragma once
// The Spoolex windows on temporary folders: the test application of the server core with a free
// loopback port as its LPD port, scripted message boxes, and spooled jobs written as a client
// would have left them.

#include "spoolex/CPrintJob.h"
#include "spoolex/tests/SpoolTestBed.h"

#include <QString>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class SpoolexUiBed : public SpoolTestBed
{
public:
    SpoolexUiBed()
    {
        app->WriteProfileIntEx(CSpoolexApp::Section(QStringLiteral("Settings")),
                               QStringLiteral("Port"), freePort());
        app->LoadSettings();
    }

    // A port nothing listens on now.
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    // A job of the user with one data file of the size; its number names its spool files and
    // its source file, "report" and the three digits with ".txt".
    CPrintJob* addJob(CPrintQueue* queue, int number, const QByteArray& user = "bob",
                      int size = 1)
    {
        const QString digits = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
        const QString control = QStringLiteral("cfA") + digits + QStringLiteral("h");
        spool(queue, control,
              "P" + user + "\nNreport" + digits.toLatin1() + ".txt\nldfA" + digits.toLatin1()
                  + "h\n",
              {{QStringLiteral("dfA") + digits + QStringLiteral("h"), QByteArray(size, 'x')}});
        return app->AddJob(queue->GetName(), control, false);
    }
};
