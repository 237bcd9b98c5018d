#pragma once

#include "orvaneftp/engine/protocol/FtpViewHint.h"

#include <QString>
#include <QStringList>

// What the windows' services (CFtpWindowServices) hand on to the main frame they serve: the view
// hints, the sessions' log lines and log files, the start of a request, the socket trace and the
// deletion question. The main frame is the host; the services of a program without its frame
// have none: they drop these and ask nothing before a deletion.
class FtpServicesHost
{
public:
    virtual ~FtpServicesHost() = default;

    virtual void OnHint(FtpViewHint hint, int slot) = 0;
    // A session's log line (kind: FtpLogKind) for the slot's output log.
    virtual void OnLogLine(int kind, int slot, const QString& text) = 0;
    // A request of the slot started: its log end shows, and the pointer is busy for the active slot.
    virtual void OnRequestStarted(int slot) = 0;
    // One block a connection sent ('>') or received ('<').
    virtual void TraceSocketData(char direction, int socket, const char* data, int length) = 0;
    // A deletion the session's setting wants confirmed: true to delete the names.
    virtual bool ConfirmDelete(const QStringList& names) = 0;
};
