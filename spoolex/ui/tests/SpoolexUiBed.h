#pragma once
// The Spoolex windows on temporary folders: the test application of the server core with a port
// held for it as its LPD port, scripted message boxes, and spooled jobs written as a client
// would have left them.

#include "spoolex/CPrintJob.h"
#include "spoolex/tests/SpoolTestBed.h"
#include "testsupport/ClosedPort.h"

#include <QString>

class SpoolexUiBed : public SpoolTestBed
{
public:
    SpoolexUiBed()
    {
        app->WriteProfileIntEx(CSpoolexApp::Section(QStringLiteral("Settings")),
                               QStringLiteral("Port"), int(lpdPort.port()));
        app->LoadSettings();
    }

    // The LPD port of the server's settings: held for the server's own listener only.
    ClosedPort lpdPort{ClosedPort::ForOwnListener};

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
