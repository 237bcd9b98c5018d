#pragma once
// The settings of a CUPS destination as a job prints with them.

#include "common/printing/PrinterDeviceSettings.h"

#include <QString>

// The destination's current settings (orientation, paper source, copies and its other options);
// an empty name reads the default destination. False when there is no such destination.
bool GetPrinterDevMode(const QString& printerName, PrinterDeviceSettings& settings);
// The same for a document on the printer; false when there is no such destination.
bool GetDocumentDevMode(const QString& printerName, PrinterDeviceSettings& settings);
