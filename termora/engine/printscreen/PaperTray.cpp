// The profile's paper tray on the QPrinter of print screen.
#include "termora/engine/printscreen/PaperTray.h"

#include "common/printing/Printers.h"

#include <QPrintEngine>

namespace {

// The CUPS options of Qt's CUPS print engine (a list of name, value pairs): the key its print
// dialog sets them with.
const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Pairs a profile's bin number with the paper source that Qt has for it.
struct BinSource
{
    int bin;
    QPrinter::PaperSource source;
};
constexpr BinSource kBinSources[] = {
    {1, QPrinter::Upper},         {2, QPrinter::Lower},          {3, QPrinter::Middle},
    {4, QPrinter::Manual},        {5, QPrinter::Envelope},       {6, QPrinter::EnvelopeManual},
    {7, QPrinter::Auto},          {8, QPrinter::Tractor},        {9, QPrinter::SmallFormat},
    {10, QPrinter::LargeFormat},  {11, QPrinter::LargeCapacity}, {14, QPrinter::Cassette},
    {15, QPrinter::FormSource},
};

} // namespace

// No value means that the printer's own setting stays. A positive number missing from the table is
// a custom source: 2 gives Lower, 12 gives CustomSource.
std::optional<QPrinter::PaperSource> PaperTray::PaperSourceOf(int bin)
{
    if (bin <= 0)
        return std::nullopt;
    for (const BinSource& known : kBinSources)
        if (known.bin == bin)
            return known.source;
    return QPrinter::CustomSource;
}

// A tray already chosen in the options wins, under either of its two names.
QStringList PaperTray::WithMediaSource(const QStringList& options, const QString& mediaSource)
{
    // Names stand at even positions; the bound i + 1 leaves out a last name without a value.
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options[i] == QLatin1String("media-source") || options[i] == QLatin1String("InputSlot"))
            return options;
    if (mediaSource.isEmpty())
        return options;
    return options + QStringList {QStringLiteral("media-source"), mediaSource};
}

void PaperTray::Apply(QPrinter& printer, int bin)
{
    const std::optional<QPrinter::PaperSource> source = PaperSourceOf(bin);
    if (!source)
        return;
    printer.setPaperSource(*source);
    // The options below belong to a named printer's native queue; other output, such as a PDF
    // file, keeps just the paper source.
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
        return;
    QPrintEngine* engine = printer.printEngine();
    const QString mediaSource = PaperSourceOfBin(printer.printerName(), bin);
    // The property is replaced as a whole, so the present list is read first and extended, which
    // keeps the other options.
    engine->setProperty(kCupsOptions,
                        WithMediaSource(engine->property(kCupsOptions).toStringList(), mediaSource));
}
