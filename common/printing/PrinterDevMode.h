#pragma once
// The settings of a CUPS destination as a job prints with them.

#include "common/printing/PrinterDeviceSettings.h"

#include <QByteArray>
#include <QString>

// The destination's current settings (orientation, paper source, copies and its other options);
// an empty name reads the default destination. False when there is no such destination.
bool GetPrinterDevMode(const QString& printerName, PrinterDeviceSettings& settings);
// The same for a document on the printer; false when there is no such destination.
bool GetDocumentDevMode(const QString& printerName, PrinterDeviceSettings& settings);

// The settings as the bytes a queue stores them in (the profile's binary value): a versioned
// record of little-endian numbers and length-counted UTF-8 texts. Empty when a value does not fit
// the record (a text of more than 65535 bytes or with a NUL, an option without a name, more than
// 65535 options, copies outside 1 to 65535).
QByteArray PrinterDevModeToBytes(const PrinterDeviceSettings& settings);
// Reads bytes made by PrinterDevModeToBytes. False, with the settings left as they were, for
// anything else: another record or version, a length past the end, bytes left over, copies 0,
// an unknown orientation, a text that is not UTF-8 or holds a NUL, an option without a name.
bool PrinterDevModeFromBytes(const QByteArray& bytes, PrinterDeviceSettings& settings);
