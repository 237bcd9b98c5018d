#pragma once
// The printers of this machine: the queues of the CUPS scheduler libcups finds (CUPS_SERVER, the
// client configuration, else the local one) and their paper bins.
//
// Results are 0 or an errno value: ECONNREFUSED when the scheduler does not answer, ENOENT for a
// queue it does not have, EIO for any other refusal.

#include "common/printing/PrinterInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The queues' names. On failure the list holds the one text "EnumPrinters error: <the system's
// text for the code>", for display, and the code is returned.
int EnumPrinterNames(QStringList& names);

// Whether the name is one of the queues, without regard to case. An empty name is not.
bool IsInstalledPrinter(const QString& printerName);

// The queue's description; the information is left unchanged on failure.
int GetPrinterInfo(const QString& printerName, PrinterInfo& info);

// The queue's paper bins (its media sources, named in the user's language where CUPS has a
// name for them) and their numbers, as parallel lists. The port is not needed on this system.
// The numbers of the common sources are those of the Windows device modes that session profiles
// store (1 upper, 2 lower, 3 middle, 4 manual, 5 envelope, 7 automatic, 8 tractor, 11 large
// capacity); any other source is 256 plus its place in the queue's list. A queue without bins
// gives 0 and empty lists; the lists are emptied on failure.
int GetPrinterBinNames(const QString& printerName, const QString& port, QStringList& names,
                       QList<std::uint16_t>& numbers);

// The CUPS media source (a "media-source" keyword, e.g. "tray-1") of the queue's bin numbered as
// GetPrinterBinNames numbers it; empty when the queue has no such bin or does not answer.
QString PaperSourceOfBin(const QString& printerName, int bin);
