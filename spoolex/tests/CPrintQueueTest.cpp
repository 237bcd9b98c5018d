// Queue settings in the profile, the default queue's name, the conversion of the earlier disk-file
// naming, escape strings, and the jobs a queue takes from its spool folder.
#include "common/printing/PrinterDevMode.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/tests/SpoolTestBed.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

// Checks a print queue's persistent state and its handling of spooled files. Settings are written
// through a queue's setters and Save, or straight into the profile section, and a queue then
// constructed with that name reads them back. Later tests put control and data files into a spool
// folder, and jobs come from them either while the queue is constructed or through AddJob. The
// test bed is a fixture member, so gtest builds it anew for every test, with the application that
// the queues of one test share.
class PrintQueueTest : public ::testing::Test
{
protected:
    SpoolTestBed bed;
};

// Two results differ in orientation alone, so comparing a queue's stored bytes with the result for
// the other orientation shows that copies, paper source and options came through a turn of the
// page unchanged.
PrinterDeviceSettings officeSettings(PrinterDeviceSettings::Orientation orientation)
{
    PrinterDeviceSettings settings;
    settings.printerName = QStringLiteral("office");
    settings.orientation = orientation;
    settings.paperSource = QStringLiteral("Manual");
    settings.copies = 3;
    settings.options = {{QStringLiteral("sides"), QStringLiteral("two-sided-long-edge")}};
    return settings;
}

TEST_F(PrintQueueTest, SettingsSurviveSaveAndLoad)
{
    // Declared outside the block because the first queue is gone by the time the loaded queue's
    // font is compared with it.
    QString face;
    {
        CPrintQueue queue(bed.app.get(), QStringLiteral("lp"));
        // A new queue prints in a monospaced face this machine has.
        face = queue.GetFont().faceName;
        EXPECT_TRUE(QFontDatabase::hasFamily(face)) << face.toStdString();
        EXPECT_TRUE(QFontInfo(QFont(face)).fixedPitch()) << face.toStdString();
        // RawData has to be set before the init and term strings below: without that option
        // SetInitString refuses even valid hex, as EscapeStrings shows.
        queue.SetOptions(CPrintQueue::RawData | CPrintQueue::HoldAfterPrinting
                         | CPrintQueue::UseLinesPerInch);
        queue.SetPrinter(QStringLiteral("office"),
                         PrinterDevModeToBytes(
                             officeSettings(PrinterDeviceSettings::Orientation::Portrait)));
        // Comes after SetPrinter, which takes over the orientation of the settings it is given.
        // The other way round, the portrait settings would undo the landscape.
        queue.SetLandscape(true);
        queue.SetPrinterFileName(QStringLiteral("/out/$USER.txt"));
        queue.SetCodePage(QStringLiteral("cp037"));
        ASSERT_TRUE(queue.SetInitString(QStringLiteral("1b45")));
        ASSERT_TRUE(queue.SetTermString(QStringLiteral("0C")));
        queue.Save();
    }
    CPrintQueue loaded(bed.app.get(), QStringLiteral("lp"));
    // MetricMargins is masked out, so the comparison holds whether or not the queue carries that
    // bit.
    EXPECT_EQ(loaded.Options() & ~std::uint32_t(CPrintQueue::MetricMargins),
              std::uint32_t(CPrintQueue::RawData | CPrintQueue::HoldAfterPrinting
                            | CPrintQueue::UseLinesPerInch));
    EXPECT_EQ(loaded.PrinterName(), QStringLiteral("office"));
    // The device settings come back with the page layout's orientation.
    EXPECT_EQ(loaded.DevMode(), PrinterDevModeToBytes(
                                    officeSettings(PrinterDeviceSettings::Orientation::Landscape)));
    EXPECT_TRUE(loaded.Landscape());
    // Rows, columns and margins were not set directly above; these are the values the queue
    // supplies for a landscape page.
    EXPECT_EQ(loaded.Rows(), 66);
    EXPECT_EQ(loaded.Columns(), 132);
    EXPECT_EQ(loaded.Margins()[2], 250);
    EXPECT_EQ(loaded.PrinterFileName(), QStringLiteral("/out/$USER.txt"));
    EXPECT_EQ(loaded.CodePage(), QStringLiteral("cp037"));
    // Both bytes are written as hex escapes because an escape takes in every hex digit after it:
    // "\x1bE" would be read as one number, not as 0x1b followed by E.
    EXPECT_EQ(loaded.InitBytes(), QByteArray("\x1b\x45"));
    EXPECT_EQ(loaded.TermBytes(), QByteArray("\x0c"));
    EXPECT_EQ(loaded.GetFont().faceName, face);
    // With lines per inch the font's height is the lines per inch.
    EXPECT_EQ(loaded.GetFont().height, 600);
    EXPECT_EQ(loaded.SpoolFolder(), bed.dataFolder() + QStringLiteral("lp/"));
    // Reading the profile does not count as a change, so a queue that was just loaded has nothing
    // to save.
    EXPECT_FALSE(loaded.IsChanged());
}

TEST_F(PrintQueueTest, DeviceSettingsAndOrientationFollowEachOther)
{
    CPrintQueue queue(bed.app.get(), QStringLiteral("lp"));
    queue.SetPrinter(QStringLiteral("office"),
                     PrinterDevModeToBytes(
                         officeSettings(PrinterDeviceSettings::Orientation::Landscape)));
    EXPECT_TRUE(queue.Landscape());
    // Now the other direction: turning the page rewrites the orientation inside the device
    // settings and leaves copies and paper source alone.
    queue.SetLandscape(false);
    ASSERT_TRUE(queue.DeviceSettings());
    EXPECT_EQ(queue.DeviceSettings()->orientation, PrinterDeviceSettings::Orientation::Portrait);
    EXPECT_EQ(queue.DeviceSettings()->copies, 3);
    EXPECT_EQ(queue.DeviceSettings()->paperSource, QStringLiteral("Manual"));

    // The page layout's orientation wins over the stored settings' when the queue loads.
    queue.Save();
    const QString section = CPrintQueue::SectionOf(QStringLiteral("lp"));
    // Written after Save, which stored a portrait layout. The fields are four margins of 250, 1
    // for landscape, 66 rows and 132 columns, so layout and device settings now disagree.
    bed.app->WriteProfileStringEx(section, QStringLiteral("PageLayout"),
                                  QStringLiteral("250,250,250,250,1,66,132"));
    CPrintQueue loaded(bed.app.get(), QStringLiteral("lp"));
    EXPECT_TRUE(loaded.Landscape());
    ASSERT_TRUE(loaded.DeviceSettings());
    EXPECT_EQ(loaded.DeviceSettings()->orientation, PrinterDeviceSettings::Orientation::Landscape);

    // A printer without settings of its own: the queue keeps its orientation.
    loaded.SetPrinter(QStringLiteral("other"), QByteArray());
    EXPECT_FALSE(loaded.DeviceSettings());
    EXPECT_TRUE(loaded.DevMode().isEmpty());
    EXPECT_TRUE(loaded.Landscape());
}

TEST_F(PrintQueueTest, UnreadableStoredSettingsAreDropped)
{
    // A device mode copied from another system, and one cut short.
    const QByteArray good =
        PrinterDevModeToBytes(officeSettings(PrinterDeviceSettings::Orientation::Portrait));
    // The second value lacks just its last byte, so a reader that checks the start of the data
    // alone would wrongly accept it.
    for (const QByteArray& stored : {QByteArray(156, '\x01'), good.left(good.size() - 1)}) {
        const QString section = CPrintQueue::SectionOf(QStringLiteral("lp"));
        bed.app->WriteProfileStringEx(section, QStringLiteral("PrinterName"),
                                      QStringLiteral("office"));
        // Goes straight into the profile, so the bad bytes reach the loading code without passing
        // through SetPrinter.
        bed.app->WriteProfileBinaryEx(section, QStringLiteral("PrinterDevMode"), stored);
        CPrintQueue loaded(bed.app.get(), QStringLiteral("lp"));
        EXPECT_EQ(loaded.PrinterName(), QStringLiteral("office"));
        EXPECT_TRUE(loaded.DevMode().isEmpty());
        EXPECT_FALSE(loaded.DeviceSettings());

        // The setter has to refuse the same bytes as the loader, or Save would store them again.
        loaded.SetPrinter(QStringLiteral("office"), stored);
        EXPECT_TRUE(loaded.DevMode().isEmpty());
        loaded.Save();
        QByteArray written;
        // Save removes the entry instead of leaving the bad bytes behind: the read fails although
        // the entry was written above.
        EXPECT_FALSE(bed.app->GetProfileBinaryEx(section, QStringLiteral("PrinterDevMode"),
                                                 written));
    }
}

TEST_F(PrintQueueTest, DefaultQueueIsNamedAfterItsPrinter)
{
    // The server part is dropped and the name ends at the first blank or tab: \\srv\HP LaserJet 4
    // gives HP. The printer name itself stays whole.
    const struct
    {
        const char* printer;
        const char* name;
    } cases[] = {
        {"\\\\srv\\HP LaserJet 4", "HP"},
        {"Office\tColour", "Office"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        bed.app->defaultPrinter = QString::fromLatin1(c.printer);
        // An empty name makes the constructor derive one from the default printer, which therefore
        // has to be set first.
        CPrintQueue queue(bed.app.get(), QString());
        EXPECT_EQ(queue.GetName(), QString::fromLatin1(c.name));
        EXPECT_EQ(queue.PrinterName(), QString::fromLatin1(c.printer));
    }
}

TEST_F(PrintQueueTest, EarlierDiskFileNamingBecomesATemplate)
{
    const QString section = CPrintQueue::SectionOf(QStringLiteral("old"));
    bed.app->WriteProfileIntEx(section, QStringLiteral("Options"), 0x1000 | 0x2000 | 0x10000);
    bed.app->WriteProfileStringEx(section, QStringLiteral("PrinterFileName"),
                                  QStringLiteral("/data/print/out.txt"));
    CPrintQueue queue(bed.app.get(), QStringLiteral("old"));
    // The placeholders go in before the extension, so the file keeps its .txt ending.
    EXPECT_EQ(queue.PrinterFileName(), QStringLiteral("/data/print/out.$USER.$JOBNO.txt"));
    // The stored value was 0x13000. Bit 0x1000 stays, 0x2000 and 0x10000 are cleared, and 0x40000
    // is added, which gives 0x41000.
    EXPECT_EQ(queue.Options() & ~std::uint32_t(CPrintQueue::MetricMargins), 0x41000u);
    // Saved at once.
    EXPECT_EQ(bed.app->GetProfileStringEx(section, QStringLiteral("PrinterFileName")),
              QStringLiteral("/data/print/out.$USER.$JOBNO.txt"));

    // The profile holds the converted name by now, so options and name are both put back in the
    // earlier form. Without 0x10000 the template gets $JOBNO but no $USER.
    bed.app->WriteProfileIntEx(section, QStringLiteral("Options"), 0x1000 | 0x2000);
    bed.app->WriteProfileStringEx(section, QStringLiteral("PrinterFileName"),
                                  QStringLiteral("/data/out.txt"));
    CPrintQueue withoutUser(bed.app.get(), QStringLiteral("old"));
    EXPECT_EQ(withoutUser.PrinterFileName(), QStringLiteral("/data/out.$JOBNO.txt"));
}

TEST_F(PrintQueueTest, EscapeStrings)
{
    CPrintQueue queue(bed.app.get(), QStringLiteral("lp"));
    queue.SetOptions(CPrintQueue::RawData);
    // Blanks between pairs are skipped and either letter case is accepted. An odd number of digits
    // or a character that is not hex gives nullopt, which differs from a valid but empty result.
    EXPECT_EQ(queue.ParseEscapeString(QStringLiteral("1B 45")), std::optional(QByteArray("\x1b\x45")));
    EXPECT_EQ(queue.ParseEscapeString(QStringLiteral("1b4")), std::nullopt);
    EXPECT_EQ(queue.ParseEscapeString(QStringLiteral("1g")), std::nullopt);
    EXPECT_TRUE(queue.SetInitString(QString()));
    // A refused string leaves the stored one as it was, here the empty string accepted just
    // before.
    EXPECT_FALSE(queue.SetInitString(QStringLiteral("1b4")));
    EXPECT_TRUE(queue.InitString().isEmpty());

    queue.SetOptions(0);
    EXPECT_FALSE(queue.SetInitString(QStringLiteral("1B")));
    EXPECT_TRUE(queue.InitBytes().isEmpty());
}

TEST_F(PrintQueueTest, SpooledJobsAreHeldAtStart)
{
    // Jobs found at start are held whether or not the queue is paused. Each pass has its own
    // folder and section, so the second does not meet the first one's files.
    for (const std::uint32_t options : {0u, std::uint32_t(CPrintQueue::PausePrinting)}) {
        SCOPED_TRACE(options);
        const QString folder = bed.root() + QStringLiteral("/spool%1/").arg(options);
        QDir().mkpath(folder);
        SpoolTestBed::write(folder + QStringLiteral("dfA001host.dfa"), "x");
        SpoolTestBed::write(folder + QStringLiteral("cfA001host.cfa"), "ldfA001host\n");
        // Names a data file that is not in the folder, so this control file yields no job and the
        // count below stays at one.
        SpoolTestBed::write(folder + QStringLiteral("cfA002host.cfa"), "lmissing\n");
        const QString section = CPrintQueue::SectionOf(QStringLiteral("q%1").arg(options));
        bed.app->WriteProfileIntEx(section, QStringLiteral("Options"), int(options));
        // Has to be in the profile before the queue is constructed, because the constructor itself
        // takes the jobs from that folder.
        bed.app->WriteProfileStringEx(section, QStringLiteral("SpoolFolder"), folder);
        CPrintQueue queue(bed.app.get(), QStringLiteral("q%1").arg(options));
        ASSERT_EQ(queue.Jobs().size(), 1u);
        EXPECT_EQ(queue.Jobs().begin()->second->JobState(), CPrintJob::Held);
        // The refused control file stays for a later start.
        EXPECT_TRUE(SpoolTestBed::exists(folder + QStringLiteral("cfA002host.cfa")));
    }
}

TEST_F(PrintQueueTest, TakenJobNumberIsRefused)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("lp"), CPrintQueue::HoldWithoutPrinting);
    // Both control files carry number 001 and differ in the host part alone, so the second
    // collides with the first on its job number.
    SpoolTestBed::spool(queue, QStringLiteral("cfA001a"), "ldfA001a\n", {{"dfA001a", "x"}});
    SpoolTestBed::spool(queue, QStringLiteral("cfA001b"), "ldfA001b\n", {{"dfA001b", "x"}});
    CPrintJob* first = queue->AddJob(QStringLiteral("cfA001a.cfa"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->JobState(), CPrintJob::Held);
    // The refusal leaves the second control file in the spool folder, so the spooled job is not
    // lost.
    EXPECT_EQ(queue->AddJob(QStringLiteral("cfA001b.cfa")), nullptr);
    EXPECT_TRUE(SpoolTestBed::exists(queue->GetControlSpoolPath(QStringLiteral("cfA001b"))));
}

TEST_F(PrintQueueTest, SpoolFolderStaysWhileAJobPrints)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("lp"));
    SpoolTestBed::spool(queue, QStringLiteral("cfA007a"), "ldfA007a\n", {{"dfA007a", "x"}});
    CPrintJob* job = bed.app->AddJob(QStringLiteral("lp"), QStringLiteral("cfA007a"), false);
    ASSERT_NE(job, nullptr);
    // The state is set by hand, so the test needs no printer to report that the job is printing.
    bed.app->SetJobState(job, CPrintJob::Printing);
    const QString before = queue->SpoolFolder();

    // Has to exist before the call below, so that the message box is answered with OK and its text
    // recorded. The 7 in that text comes from the 007 in cfA007a.
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    EXPECT_FALSE(queue->SetSpoolFolder(bed.root() + QStringLiteral("/elsewhere")));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("Cannot change spool folder. Job number 7 is still printing."));
    EXPECT_EQ(queue->SpoolFolder(), before);
}

} // namespace
