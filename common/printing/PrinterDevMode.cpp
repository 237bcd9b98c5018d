#include "common/printing/PrinterDevMode.h"

#include "common/printing/CupsConnection.h"

#include <QByteArray>

namespace {

// Attributes of the queue itself that cupsGetNamedDest lists beside the job options.
bool isQueueAttribute(const QString& name)
{
    return name.startsWith(QLatin1String("printer-")) || name.startsWith(QLatin1String("marker-")) ||
           name == QLatin1String("device-uri") || name == QLatin1String("auth-info-required");
}

bool readDestination(const QString& printerName, PrinterDeviceSettings& settings)
{
    http_t* http = ConnectToCupsServer();
    if (!http)
        return false;
    const QByteArray name = printerName.toUtf8();
    cups_dest_t* dest =
        cupsGetNamedDest(http, printerName.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!dest) {
        httpClose(http);
        return false;
    }
    PrinterDeviceSettings read;
    read.printerName = QString::fromUtf8(dest->name);
    for (int i = 0; i < dest->num_options; ++i) {
        const QString option = QString::fromUtf8(dest->options[i].name);
        const QString value = QString::fromUtf8(dest->options[i].value);
        if (option == QLatin1String("orientation-requested")) {
            // IPP: 3 portrait, 4 landscape (5 and 6 their reverse forms).
            read.orientation = (value == QLatin1String("4") || value == QLatin1String("5"))
                                   ? PrinterDeviceSettings::Orientation::Landscape
                                   : PrinterDeviceSettings::Orientation::Portrait;
        } else if (option == QLatin1String("landscape")) {
            read.orientation = PrinterDeviceSettings::Orientation::Landscape;
        } else if (option == QLatin1String("InputSlot") || option == QLatin1String("media-source")) {
            read.paperSource = value;
        } else if (option == QLatin1String("copies")) {
            bool ok = false;
            const int copies = value.toInt(&ok);
            if (ok && copies > 0)
                read.copies = copies;
        } else if (!isQueueAttribute(option)) {
            read.options.append({option, value});
        }
    }
    cupsFreeDests(1, dest);
    httpClose(http);
    settings = read;
    return true;
}

} // namespace

bool GetPrinterDevMode(const QString& printerName, PrinterDeviceSettings& settings)
{
    return readDestination(printerName, settings);
}

bool GetDocumentDevMode(const QString& printerName, PrinterDeviceSettings& settings)
{
    return readDestination(printerName, settings);
}
