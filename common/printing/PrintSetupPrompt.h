#pragma once
// The print set-up dialog: a printer and its settings (orientation, copies, collation, paper
// source) chosen by the user, set-up only (no selection, page numbers or print to file). The
// queue set-up of Spoolex runs it on a queue's settings, and the window of a print job runs it
// when the printer thread asks (status AskPrintSetup of a job with flag PrintSetupDialog): the
// worker has no windows of its own, so the question goes through the job's status message, which
// waits for the answer. GUI thread only.

#include "common/printing/PrinterDeviceSettings.h"

#include <QString>
#include <functional>

class QWidget;
struct PrinterThreadJob;

// Reads a printer's current settings (GetPrinterDevMode); false when it cannot.
using PrinterSettingsReader = std::function<bool(const QString& printerName, PrinterDeviceSettings&)>;

// The print set-up dialog's id, its object name.
constexpr int kPrintSetupDialogId = 1746;

// Runs the dialog on the settings (kPrintSetupDialogId). True, with the settings changed to the
// choice, when the user accepts; another printer than the settings' starts from its own current
// settings. False and the settings unchanged when the user cancels.
bool RunPrintSetupDialog(PrinterDeviceSettings& settings, QWidget* parent,
                         const PrinterSettingsReader& readSettings);

// The answer to a job's AskPrintSetup: the dialog on the job's settings (its own, else its
// printer's) and orientation. Accepted, the job takes the chosen printer and settings and flag
// Landscape follows the chosen orientation; cancelled, the job's status becomes 13 and the
// worker ends it so.
void AnswerPrintSetup(PrinterThreadJob& job, QWidget* parent = nullptr,
                      const PrinterSettingsReader& readSettings = {});
