#pragma once
// What the print queues and their jobs need from the program that holds them: its settings, its
// data folder, its printers, the printer thread that takes a job's request and someone to tell
// when a queue refuses a change. CSpoolexApp is the host; the queues and jobs know no more of it
// than this, so that they stay below the application and its windows.
// GUI thread only.

#include "platform/WritePlace.h"

#include <QString>

class CPrintJob;
struct PrinterThreadJob;

namespace platform {
class AppBase;
}

class PrintQueueHost
{
public:
    virtual ~PrintQueueHost() = default;

    // The settings section of Spoolex's own root ("Spoolex\<section>").
    static QString Section(const QString& section);

    // The settings the queues are read from and saved to.
    virtual platform::AppBase& Settings() = 0;
    // The folder a queue without a spool folder of its own spools in (below it, one per queue).
    virtual QString GetDataPath() = 0;
    // What becomes of a spool folder that is the user's own but open to others: closed to them
    // when it is a queue's own folder in the per-user data folder (the program made it), refused
    // anywhere else (a folder the user configured, or one in a configured data folder).
    virtual platform::WritePlace::OpenFolder OpenFolderFor(const QString& folder) const = 0;
    virtual QString DefaultPrinterName() const = 0;
    virtual bool IsInstalledPrinter(const QString& name) const = 0;
    // Completes the job's request and hands it to the printer thread.
    virtual void SubmitPrintRequest(CPrintJob* job, PrinterThreadJob& request) = 0;
    // A queue refused a change (its spool folder): the user hears why.
    virtual void ShowQueueWarning(const QString& text) = 0;
    // What a queue did to its spooled jobs on its own account, for the log.
    virtual void LogQueueLine(const QString& text) = 0;
    // The name of a queue other than the named one whose spool folder is the folder (the same
    // folder on disk); empty when there is none. A spool folder belongs to one queue.
    virtual QString QueueOfSpoolFolder(const QString& folder, const QString& queueName) const
    {
        Q_UNUSED(folder);
        Q_UNUSED(queueName);
        return QString();
    }
};
