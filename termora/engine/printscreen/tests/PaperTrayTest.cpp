// The profile's paper tray as QPrinter's paper source and as the CUPS media-source option of the
// print screen's printer. (The job a queue receives with it: tests/peers/PrintScreenCupsPeerTest.)
#include "termora/engine/printscreen/PaperTray.h"

#include <gtest/gtest.h>

namespace {

struct SourceCase
{
    int bin;
    std::optional<QPrinter::PaperSource> source;
};

TEST(PaperTray, BinsAreQPrinterPaperSources)
{
    const SourceCase cases[] = {
        {0, std::nullopt},
        {-3, std::nullopt},
        {1, QPrinter::Upper},
        {2, QPrinter::Lower},
        {4, QPrinter::Manual},
        {7, QPrinter::Auto},
        {8, QPrinter::Tractor},
        {11, QPrinter::LargeCapacity},
        {14, QPrinter::Cassette},
        {15, QPrinter::FormSource},
        {12, QPrinter::CustomSource},
        {256, QPrinter::CustomSource},
        {300, QPrinter::CustomSource},
    };
    for (const SourceCase& c : cases)
        EXPECT_EQ(PaperTray::PaperSourceOf(c.bin), c.source) << c.bin;
}

struct OptionCase
{
    QStringList options;
    QString mediaSource;
    QStringList result;
};

TEST(PaperTray, MediaSourceJoinsTheCupsOptionsUnlessOneIsChosen)
{
    const QStringList copies {QStringLiteral("copies"), QStringLiteral("2")};
    const OptionCase cases[] = {
        {{}, QStringLiteral("manual"), {QStringLiteral("media-source"), QStringLiteral("manual")}},
        {copies, QStringLiteral("tray-1"),
         copies + QStringList {QStringLiteral("media-source"), QStringLiteral("tray-1")}},
        // The queue has no such bin.
        {copies, QString(), copies},
        // The print dialog chose a source already.
        {{QStringLiteral("InputSlot"), QStringLiteral("Tray1")}, QStringLiteral("manual"),
         {QStringLiteral("InputSlot"), QStringLiteral("Tray1")}},
        {{QStringLiteral("media-source"), QStringLiteral("auto")}, QStringLiteral("manual"),
         {QStringLiteral("media-source"), QStringLiteral("auto")}},
        // A value that reads like a name is no name.
        {{QStringLiteral("job-name"), QStringLiteral("InputSlot")}, QStringLiteral("manual"),
         {QStringLiteral("job-name"), QStringLiteral("InputSlot"), QStringLiteral("media-source"),
          QStringLiteral("manual")}},
    };
    for (const OptionCase& c : cases)
        EXPECT_EQ(PaperTray::WithMediaSource(c.options, c.mediaSource), c.result)
            << c.options.join(u',').toStdString();
}

// A PDF printer takes the paper source; no tray leaves the printer as it was.
TEST(PaperTray, ApplySetsThePrintersPaperSource)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPaperSource(QPrinter::Lower);
    PaperTray::Apply(printer, 0);
    EXPECT_EQ(printer.paperSource(), QPrinter::Lower);
    PaperTray::Apply(printer, 4);
    EXPECT_EQ(printer.paperSource(), QPrinter::Manual);
}

} // namespace
