#pragma once
// What the print setup pages and the printer checks need to know about one CUPS queue.

#include <QString>
#include <QStringList>

struct PrinterInfo
{
    // The queue's name as CUPS spells it.
    QString name;
    // Where the queue sends its jobs (its device URI, "file:///...", "ipp://host/...", ...): what
    // the bin look-up takes for the printer's port.
    QString port;
    // The description, location and model the administrator gave the queue.
    QString description;
    QString location;
    QString makeAndModel;
    // IPP printer-state: 3 idle, 4 processing, 5 stopped.
    int state = 0;
    QStringList stateReasons;
    bool acceptingJobs = false;
    bool shared = false;
    // The user's (or the system's) default destination.
    bool isDefault = false;
};
