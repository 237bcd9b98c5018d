#include "common/printing/PrintSetupPrompt.h"

#include "common/ControlId.h"
#include "common/printing/PrinterDevMode.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "platform/ModalDialog.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>

#include <algorithm>

namespace {

// The CUPS options a print dialog chose beyond the page, as name and value one after the other:
// the print engine's property for them, which the CUPS print engine keeps and hands to each job.
// The paper source is among them when the user picked one other than the printer's default.
constexpr auto kCupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);
constexpr QLatin1StringView kCollateOption("Collate");

QString optionValue(const PrinterDeviceSettings& settings, QLatin1StringView name)
{
    for (const auto& [option, value] : settings.options) {
        if (option.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

void setOption(PrinterDeviceSettings& settings, const QString& name, const QString& value)
{
    for (auto& [option, current] : settings.options) {
        if (option.compare(name, Qt::CaseInsensitive) == 0) {
            option = name;
            current = value;
            return;
        }
    }
    settings.options.append({name, value});
}

} // namespace

bool RunPrintSetupDialog(PrinterDeviceSettings& settings, QWidget* parent,
                         const PrinterSettingsReader& readSettings)
{
    const PrinterDeviceSettings initial = settings;
    QPrinter printer(QPrinter::HighResolution);
    if (!initial.printerName.isEmpty())
        printer.setPrinterName(initial.printerName);
    printer.setPageOrientation(initial.orientation == PrinterDeviceSettings::Orientation::Landscape
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    printer.setCopyCount(initial.copies);
    printer.setCollateCopies(
        optionValue(initial, kCollateOption).compare(u"true", Qt::CaseInsensitive) == 0);

    // Set-up only: no selection, no page numbers, no print to file; copies and collation stay.
    QPrintDialog dialog(&printer, parent);
    SetControlId(&dialog, kPrintSetupDialogId);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize
                      | QAbstractPrintDialog::PrintCollateCopies);
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return false;

    // Another printer starts from its own settings.
    QString chosenPrinter = printer.outputFormat() == QPrinter::NativeFormat
                                ? printer.printerName()
                                : QString();
    if (chosenPrinter.isEmpty())
        chosenPrinter = initial.printerName;
    PrinterDeviceSettings chosen = initial;
    if (chosenPrinter != initial.printerName) {
        chosen = PrinterDeviceSettings();
        if (!readSettings || !readSettings(chosenPrinter, chosen))
            chosen = PrinterDeviceSettings();
        chosen.printerName = chosenPrinter;
    }
    chosen.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                             ? PrinterDeviceSettings::Orientation::Landscape
                             : PrinterDeviceSettings::Orientation::Portrait;
    chosen.copies = std::max(1, printer.copyCount());
    setOption(chosen, QString(kCollateOption),
              printer.collateCopies() ? QStringLiteral("True") : QStringLiteral("False"));
    const QStringList cupsOptions =
        printer.printEngine() ? printer.printEngine()->property(kCupsOptionsProperty).toStringList()
                              : QStringList();
    // Only the paper source is taken from them: the dialog's job options (banner pages, pages
    // per sheet, priority) are no device settings. A source it does not name stays as it was.
    for (qsizetype i = 0; i + 1 < cupsOptions.size(); i += 2) {
        const QString& name = cupsOptions[i];
        if (name == QLatin1String("InputSlot") || name == QLatin1String("media-source"))
            chosen.paperSource = cupsOptions[i + 1];
    }
    settings = chosen;
    return true;
}

void AnswerPrintSetup(PrinterThreadJob& job, QWidget* parent,
                      const PrinterSettingsReader& readSettings)
{
    const PrinterSettingsReader reader = readSettings ? readSettings : PrinterSettingsReader(&GetPrinterDevMode);
    PrinterDeviceSettings settings;
    const QString printerName = !job.printerName.isEmpty() ? job.printerName
                                : job.deviceSettings      ? job.deviceSettings->printerName
                                                          : QString();
    if (job.deviceSettings) {
        settings = *job.deviceSettings;
    } else if (!reader(printerName, settings)) {
        settings = PrinterDeviceSettings();
    }
    if (settings.printerName.isEmpty())
        settings.printerName = printerName;
    settings.orientation = (job.flags & PrinterJobFlags::Landscape)
                               ? PrinterDeviceSettings::Orientation::Landscape
                               : PrinterDeviceSettings::Orientation::Portrait;
    if (!RunPrintSetupDialog(settings, parent, reader)) {
        job.status = PrinterJobStatus::Aborted;
        return;
    }
    job.deviceSettings = settings;
    job.printerName = settings.printerName;
    if (settings.orientation == PrinterDeviceSettings::Orientation::Landscape)
        job.flags |= PrinterJobFlags::Landscape;
    else
        job.flags &= ~PrinterJobFlags::Landscape;
}
