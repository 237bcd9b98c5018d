#pragma once
// The settings a job prints with on one printer: the queue, orientation, paper source, copies and
// the queue's other CUPS options. A job may bring its own (from a print dialog); otherwise the
// printer thread reads them from the CUPS destination for the job.

#include <QList>
#include <QPair>
#include <QString>

struct PrinterDeviceSettings
{
    enum class Orientation { Portrait, Landscape };

    // The CUPS queue (destination) name.
    QString printerName;
    Orientation orientation = Orientation::Portrait;
    // The paper source as CUPS names it (an InputSlot choice such as "Tray1"); empty: the queue's
    // default.
    QString paperSource;
    int copies = 1;
    // The destination's remaining options, name and value, passed to the job as given.
    QList<QPair<QString, QString>> options;
};
