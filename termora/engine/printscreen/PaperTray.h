#pragma once
// PaperTray: the profile's paper tray (PaperTray, a bin number as GetPrinterBinNames numbers a
// queue's paper sources; 0: none chosen) handed to the QPrinter a screen is printed on: as
// QPrinter's paper source and, for a CUPS queue, as the job's "media-source" option.
// GUI thread only.

#include <QPrinter>
#include <QString>
#include <QStringList>

#include <optional>

class PaperTray
{
public:
    // QPrinter's paper source of a bin: the common bins 1 to 11 are QPrinter's sources one below
    // their number, 14 the cassette and 15 the form source; any other bin above 0 (a queue's own,
    // from 256 on) is a custom source. None for 0 or less.
    static std::optional<QPrinter::PaperSource> PaperSourceOf(int bin);
    // The printer's CUPS options ("name", "value" pairs) with the media source added: options that
    // already choose a source (the print dialog's "media-source" or "InputSlot") keep it, and an
    // empty media source adds nothing.
    static QStringList WithMediaSource(const QStringList& options, const QString& mediaSource);
    // Sets the bin on the printer: its paper source and, when its queue has that bin, the queue's
    // media source in its CUPS options. Nothing for a bin of 0 or less.
    static void Apply(QPrinter& printer, int bin);
};
