// Control files as jobs: which lines count and how, the job number, the print request built
// from the queue's settings, the output file names of disk-file queues and the removal of the
// spool files.
#include "common/SystemInfo.h"
#include "common/printing/PrinterDevMode.h"
#include "common/printing/PrinterJobFlags.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/LpdNames.h"
#include "spoolex/tests/SpoolTestBed.h"
#include "testsupport/EnvironmentGuard.h"

#include <gtest/gtest.h>

namespace {

// Googletest builds a new fixture for each test, so every test starts with its own bed and its own
// queue "lp", and options set on the queue do not leak into the next test. Jobs are locals of the
// test bodies and are therefore destroyed before the bed whose application object they were given.
class PrintJobTest : public ::testing::Test
{
protected:
    PrintJobTest() { lp = bed.queue(QStringLiteral("lp")); }

    // A job of the queue loaded from the control file; the data files are written first.
    std::unique_ptr<CPrintJob> load(const QString& controlName, const QByteArray& control,
                                    std::initializer_list<std::pair<QString, QByteArray>> data)
    {
        // The files must be on disk before the load, because a control file that names a missing
        // data file makes no job. Names are passed without an extension; the control file's ".cfa"
        // is added only for the load call below.
        SpoolTestBed::spool(lp, controlName, control, data);
        auto job = std::make_unique<CPrintJob>(bed.app.get());
        // A refused control file gives a null pointer, and the half-loaded job is destroyed on
        // return. Tests that expect a job check the pointer with ASSERT_TRUE before using it.
        if (!job->LoadControlFile(lp, controlName + QStringLiteral(".cfa")))
            return nullptr;
        return job;
    }

    SpoolTestBed bed;
    // Not owned: it points to the queue obtained from the bed and is set in the constructor body,
    // when the bed already exists.
    CPrintQueue* lp = nullptr;
};

// Consecutive lines for the same data file become one entry with a copy count instead of several
// entries. The size counts each copy: three copies of 5 bytes give 15. The single N line names the
// entry once in the file list.
TEST_F(PrintJobTest, RepeatedLinesPrintOneFileAgain)
{
    auto job = load(QStringLiteral("cfA001host"),
                    "Hhost\nPbob\nldfA001host\nldfA001host\nldfA001host\nNreport.txt\n",
                    {{QStringLiteral("dfA001host"), "12345"}});
    ASSERT_TRUE(job);
    ASSERT_EQ(job->DataFiles().size(), 1u);
    EXPECT_EQ(job->DataFiles()[0].copies, 3);
    EXPECT_EQ(job->GetFileList(), QStringLiteral("report.txt"));
    EXPECT_EQ(job->GetTotalSize(), 15);

    job->Print();
    // The copies travel in a single request, which lists the same spool path three times, so the
    // job is submitted once and not once per copy.
    ASSERT_EQ(bed.app->submitted.size(), 1u);
    const QString path = lp->GetDataSpoolPath(QStringLiteral("dfA001host"));
    EXPECT_EQ(job->Request().inputFiles, (QStringList{path, path, path}));
}

// Only neighbouring lines are merged. dfA001host comes back after dfA002host and so starts a third
// entry, with its own source name, instead of raising the first entry's copy count. The total is 1
// + 2 + 1 = 4 bytes, as the file is counted for each entry that prints it.
TEST_F(PrintJobTest, EntriesFollowRunsOfDataFileLines)
{
    auto job = load(QStringLiteral("cfA002host"),
                    "Nfirst\nldfA001host\nldfA002host\nNsecond\nTtitle two\nldfA001host\nNthird\n",
                    {{QStringLiteral("dfA001host"), "a"}, {QStringLiteral("dfA002host"), "bb"}});
    ASSERT_TRUE(job);
    ASSERT_EQ(job->DataFiles().size(), 3u);
    // An N line before the first data-file line names the first file; after one, that file.
    EXPECT_EQ(job->DataFiles()[0].sourceName, QStringLiteral("first"));
    EXPECT_EQ(job->DataFiles()[1].sourceName, QStringLiteral("second"));
    EXPECT_EQ(job->DataFiles()[1].title, QStringLiteral("title two"));
    EXPECT_EQ(job->DataFiles()[2].sourceName, QStringLiteral("third"));
    EXPECT_EQ(job->DataFiles()[2].spoolName, QStringLiteral("dfA001host"));
    EXPECT_EQ(job->GetTotalSize(), 4);
}

// Without a C line the class falls back to the computer name, and without a J line the job name
// falls back to the source name from the N line. The second job shows that the lines win when they
// are there: its name is "name", not "s".
TEST_F(PrintJobTest, ClassAndJobNameDefaults)
{
    auto job = load(QStringLiteral("cfA003host"), "Pbob\nldfA003host\nNsource.txt\n",
                    {{QStringLiteral("dfA003host"), "x"}});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Class(), GetClientComputerName(true));
    EXPECT_EQ(job->JobName(), QStringLiteral("source.txt"));

    auto named = load(QStringLiteral("cfA004host"), "Cclass\nJname\nldfA004host\nNs\n",
                      {{QStringLiteral("dfA004host"), "x"}});
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Class(), QStringLiteral("class"));
    EXPECT_EQ(named->JobName(), QStringLiteral("name"));
}

// The number is the three digits after "cfA" plus 1000 times the number before the dot, so
// "2.cfA045host" gives 2 * 1000 + 45 = 2045. Characters that are not digits count as 0 while the
// prefix still counts, which makes "3.cfAxyzhost" 3000.
TEST_F(PrintJobTest, JobNumberFromTheSpoolName)
{
    const struct
    {
        const char* control;
        const char* data;
        // The expected value in the last row is computed in 64 bits and then cut to the low 31:
        // 999999999123 becomes 1420102803. The mask keeps the result from turning negative.
        int number;
        const char* prefix;
    } cases[] = {
        {"2.cfA045host", "2.dfA045host", 2045, "2."},
        {"cfA045host", "dfA045host", 45, ""},
        {"cfAxyzhost", "dfAxyzhost", 0, ""},
        {"3.cfAxyzhost", "3.dfAxyzhost", 3000, "3."},
        // A client's own leading number: past 32 bits it wraps instead of overflowing.
        {"70.cfA123host", "70.dfA123host", 70123, "70."},
        {"999999999.cfA123host", "999999999.dfA123host",
         static_cast<int>((999999999LL * 1000 + 123) & 0x7FFFFFFF), "999999999."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // The control file names the data file without the prefix; the job adds it.
        QByteArray control = QByteArray("l") + QByteArray(c.data).mid(qstrlen(c.prefix)) + "\n";
        // The data file is spooled with the prefix but named without it: for "2.dfA045host" the
        // control line reads "ldfA045host". The load succeeds only if the job puts "2." back
        // before it looks for the file.
        auto job = load(QString::fromLatin1(c.control), control,
                        {{QString::fromLatin1(c.data), "x"}});
        ASSERT_TRUE(job);
        EXPECT_EQ(job->JobNumber(), c.number);
        EXPECT_EQ(job->CollisionPrefix(), QString::fromLatin1(c.prefix));
    }
}

// One bad line refuses the whole control file, even when another line names a data file that is
// there. Each case spools dfA005host, so the rows that also name it fail because of their other
// line and not because of a missing file.
TEST_F(PrintJobTest, ControlFilesThatMakeNoJob)
{
    // The text after the J is itself one character over the limit, so the line is too long whether
    // or not its letter is counted.
    const QByteArray longLine = "J" + QByteArray(lpd::kMaxLineLength + 1, 'x') + "\n";
    const struct
    {
        const char* name;
        QByteArray control;
    } cases[] = {
        {"no data-file line", "Hhost\nPbob\n"},
        {"missing data file", "ldfA999host\n"},
        {"data file outside the spool folder", "l../outside\n"},
        {"data file by absolute path", "l/etc/passwd\n"},
        {"line over the limit", "ldfA005host\n" + longLine},
        // No name is no file of the spool folder, also on the first data-file line.
        {"first data-file line without a name", "l\nldfA005host\n"},
        {"later data-file line without a name", "ldfA005host\nl\n"},
    };
    // This file really exists outside the spool folder, so that the "../outside" case tests the
    // refusal of the name rather than the absence of a file.
    SpoolTestBed::write(bed.dataFolder() + QStringLiteral("outside.dfa"), "secret");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = load(QStringLiteral("cfA005host"), c.control,
                        {{QStringLiteral("dfA005host"), "x"}});
        EXPECT_FALSE(job);
    }
    // Loaded directly, because the load helper would write the control file first. A control file
    // that does not exist has to be reported by a false return.
    CPrintJob missing(bed.app.get());
    EXPECT_FALSE(missing.LoadControlFile(lp, QStringLiteral("cfA404host.cfa")));
}

// Which request flags each queue option and data-file letter gives; a banner only for a control
// file that asks for one (an L line), raw data without line-end changes.
TEST_F(PrintJobTest, RequestFlagsFromQueueOptionsAndLetters)
{
    using namespace PrinterJobFlags;
    // The last member defaults to false, so rows without a fourth value describe a control file
    // without an L line. Most rows set SuppressBanner and expect exactly one flag. The rows with
    // two causes show the precedence: SuppressBanner beats an L line, and raw data, by option or
    // by the letter v, leaves out the line-end flag that CrLfForLf would give.
    const struct
    {
        std::uint32_t options;
        char letter;
        std::uint32_t flags;
        bool bannerLine = false;
    } cases[] = {
        {CPrintQueue::SuppressBanner, 'l', 0},
        {0, 'l', 0},
        {0, 'l', Banner, true},
        {CPrintQueue::SuppressBanner, 'l', 0, true},
        {CPrintQueue::RawData | CPrintQueue::CrLfForLf, 'l', Raw},
        {CPrintQueue::CrLfForLf, 'v', Raw},
        {CPrintQueue::SuppressBanner | CPrintQueue::ScaleFontWidth, 'l', ScaleFontWidth},
        {CPrintQueue::SuppressBanner | CPrintQueue::UseLinesPerInch, 'l', LinesPerInch},
        {CPrintQueue::SuppressBanner | CPrintQueue::CrLfForLf, 'l', LineFeedReturns},
        {CPrintQueue::SuppressBanner | CPrintQueue::ScsPrinter, 'l', ScsData},
        {CPrintQueue::SuppressBanner | CPrintQueue::RawData, 'l', Raw},
        {CPrintQueue::SuppressBanner | CPrintQueue::SuppressInitialFormFeed, 'l', SkipBlankPages},
        {CPrintQueue::SuppressBanner | CPrintQueue::AppendFormFeed, 'l', AppendFormFeed},
        {CPrintQueue::SuppressBanner | CPrintQueue::PrintNulls, 'l', NulAsBlank},
        {CPrintQueue::SuppressBanner, 'f', DropControls},
        {CPrintQueue::SuppressBanner, 'p', PageHeader},
        {CPrintQueue::SuppressBanner, 'r', FortranCarriageControl},
        {CPrintQueue::SuppressBanner, 'v', Raw},
    };
    // Each case gets its own number, from 011 to 028, because a job that is merely destroyed
    // leaves its spool files behind, and shared names would mix the cases.
    int number = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("options %1 letter %2").arg(c.options, 0, 16).arg(c.letter)
                         .toStdString());
        // SetOptions replaces the whole set of bits, so nothing is left over from the previous
        // row. It comes before Print, which turns the options into request flags.
        lp->SetOptions(c.options);
        ++number;
        const QString data = QStringLiteral("dfA%1host").arg(number, 3, 10, QLatin1Char('0'));
        auto job = load(QStringLiteral("cfA%1host").arg(number, 3, 10, QLatin1Char('0')),
                        QByteArray(c.bannerLine ? "Lbob\n" : "") + QByteArray(1, c.letter)
                            + data.toLatin1() + "\n",
                        {{data, "x"}});
        ASSERT_TRUE(job);
        job->Print();
        // Metric margins follow the locale; they are not the subject here.
        EXPECT_EQ(job->Request().flags & ~MetricMargins, c.flags);
    }
}

// Traces each request field to its source. The control file gives the title (N), header text (T),
// columns (W), indent (I), host, class and job name; the queue gives the orientation and the init
// bytes. The job number 20 comes from the name cfA020host.
TEST_F(PrintJobTest, RequestFieldsFromQueueAndControlFile)
{
    lp->SetOptions(CPrintQueue::RawData);
    // The init string is written as hexadecimal pairs, so "1B 45" has to arrive in the request as
    // the two bytes 0x1B and 0x45.
    ASSERT_TRUE(lp->SetInitString(QStringLiteral("1B 45")));
    lp->SetLandscape(true);
    auto job = load(QStringLiteral("cfA020host"),
                    "Hclienthost\nPbob\nCA\nJjobname\nI4\nW80\nLbanner-user\nTthe title\n"
                    "pdfA020host\nNsource.txt\n",
                    {{QStringLiteral("dfA020host"), "data"}});
    ASSERT_TRUE(job);
    job->Print();
    const PrinterThreadJob& request = job->Request();
    // The title is the source name from the N line, not the name from the J line, which has a
    // field of its own.
    EXPECT_EQ(request.title, QStringLiteral("source.txt"));
    EXPECT_EQ(request.headerText, QStringLiteral("the title"));
    EXPECT_EQ(request.columns, 80);
    EXPECT_EQ(request.indent, 4);
    // Neither this value nor the left margin is set by the test or the control file, so these two
    // checks pin defaults. Changing a default of the queue breaks them.
    EXPECT_EQ(request.linesPerPage, 66);
    EXPECT_EQ(request.marginLeft, 250);
    EXPECT_EQ(request.initBytes, QByteArray("\x1b\x45"));
    EXPECT_TRUE(request.flags & PrinterJobFlags::Landscape);
    EXPECT_TRUE(request.flags & PrinterJobFlags::Banner);
    // The L line names the banner's user.
    EXPECT_EQ(request.user, QStringLiteral("banner-user"));
    EXPECT_EQ(request.host, QStringLiteral("clienthost"));
    EXPECT_EQ(request.jobClass, QStringLiteral("A"));
    EXPECT_EQ(request.jobName, QStringLiteral("jobname"));
    EXPECT_EQ(request.jobNumber, 20);
    EXPECT_EQ(request.created, job->Created());
    // The request identifies its job by address, stored as an integer, so the value is meaningful
    // only while that job object lives.
    EXPECT_EQ(request.owner, reinterpret_cast<std::uintptr_t>(job.get()));
    EXPECT_EQ(request.notifyMessage, CSpoolexApp::WM_PRINT_STATUS);
}

// The request must own its device settings, because the queue's can be edited while a print is
// under way. The test prints without settings, then with them, then changes the queue and reads
// the second request again.
TEST_F(PrintJobTest, RequestCarriesACopyOfTheQueueDeviceSettings)
{
    auto job = load(QStringLiteral("cfA021host"), "ldfA021host\nNa.txt\n",
                    {{QStringLiteral("dfA021host"), "data"}});
    ASSERT_TRUE(job);
    job->Print();
    // Without settings of its own the queue's printer prints with its current ones.
    EXPECT_FALSE(job->Request().deviceSettings);

    PrinterDeviceSettings settings;
    settings.printerName = QStringLiteral("office");
    settings.orientation = PrinterDeviceSettings::Orientation::Landscape;
    settings.paperSource = QStringLiteral("Manual");
    settings.copies = 2;
    settings.options = {{QStringLiteral("Collate"), QStringLiteral("True")}};
    // The queue takes the settings as bytes, and the request gives them back as a structure, so
    // the checks below also cover the round trip through that form, including the options list.
    lp->SetPrinter(QStringLiteral("office"), PrinterDevModeToBytes(settings));
    // The first Print left the job with a request pending. The mark is cleared by hand here, since
    // no printer thread reports an end, so that the same job can be printed again.
    job->SetRequestPending(false);
    job->Print();
    const PrinterThreadJob& request = job->Request();
    EXPECT_EQ(request.printerName, QStringLiteral("office"));
    ASSERT_TRUE(request.deviceSettings);
    EXPECT_EQ(request.deviceSettings->printerName, QStringLiteral("office"));
    EXPECT_EQ(request.deviceSettings->orientation, PrinterDeviceSettings::Orientation::Landscape);
    EXPECT_EQ(request.deviceSettings->paperSource, QStringLiteral("Manual"));
    EXPECT_EQ(request.deviceSettings->copies, 2);
    EXPECT_EQ(request.deviceSettings->options, settings.options);
    // No call has set the queue to landscape in this test, so the flag must come from the
    // orientation in the device settings.
    EXPECT_TRUE(request.flags & PrinterJobFlags::Landscape);

    // A change of the queue's settings does not reach a request the printer thread holds.
    lp->SetLandscape(false);
    lp->SetPrinter(QStringLiteral("other"), QByteArray());
    // The variable is a reference into the job, and Print has not run since, so this reads the
    // same request as before the queue was changed.
    EXPECT_EQ(request.deviceSettings->copies, 2);
    EXPECT_EQ(request.deviceSettings->orientation, PrinterDeviceSettings::Orientation::Landscape);
}

// A name in a template is replaced only if it matches exactly: $user in lower case and a percent
// name with a blank in it stay as they are. The job number is padded to three digits, giving 007.
// In the source name each of / : * ? becomes a blank, while slashes from the template or the
// environment variable remain folder separators.
TEST_F(PrintJobTest, DiskFileNamesFromTheTemplate)
{
    EnvironmentGuard variable("SPOOLEX_TEST_FOLDER", QByteArray("/srv/out"));
    auto job = load(QStringLiteral("cfA007host"), "Pbob\nldfA007host\nNa/b:c*d?.txt\n",
                    {{QStringLiteral("dfA007host"), "x"}});
    ASSERT_TRUE(job);
    const DataFileEntry& entry = job->DataFiles()[0];
    // The time is passed in, which keeps the expected names fixed. The colons become hyphens and
    // the milliseconds are dropped, so 05:06:07.890 ends up as 05-06-07.
    const QString stamp = QStringLiteral("2026-03-04 05:06:07.890");
    const struct
    {
        const char* templateText;
        const char* expected;
    } cases[] = {
        {"/out/$USER-$JOBNO.txt", "/out/bob-007.txt"},
        {"%SPOOLEX_TEST_FOLDER%/$SOURCE", "/srv/out/a b c d .txt"},
        {"/out/% SPOOLEX_TEST_FOLDER%/x", "/out/% SPOOLEX_TEST_FOLDER%/x"},
        {"/out/$DATE_$TIME.prn", "/out/2026-03-04_05-06-07.prn"},
        {"/out/$user", "/out/$user"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(job->ExpandOutputFileName(QString::fromLatin1(c.templateText), entry, stamp),
                  QString::fromLatin1(c.expected));
}

// The user and source names come from the client, so neither may add a folder step to the
// template's path. A name that is just ".." turns into two blanks. In "../../etc" the slashes
// become blanks and the dots stay, since the result is then part of one longer file name.
TEST_F(PrintJobTest, ClientNamesStayInTheOutputFolder)
{
    auto job = load(QStringLiteral("cfA008host"), "P..\nldfA008host\nN..\n",
                    {{QStringLiteral("dfA008host"), "x"}});
    ASSERT_TRUE(job);
    const DataFileEntry& entry = job->DataFiles()[0];
    EXPECT_EQ(job->ExpandOutputFileName(QStringLiteral("/out/$USER/$SOURCE"), entry, QString()),
              QStringLiteral("/out/  /  "));
    auto slash = load(QStringLiteral("cfA009host"), "P../../etc\nldfA009host\nN/etc/x\n",
                      {{QStringLiteral("dfA009host"), "x"}});
    ASSERT_TRUE(slash);
    EXPECT_EQ(slash->ExpandOutputFileName(QStringLiteral("/out/$USER-$SOURCE"),
                                          slash->DataFiles()[0], QString()),
              QStringLiteral("/out/.. .. etc- etc x"));
}

// Without CreateDiskFile the queue appends, and the file is created if it is missing. With it the
// request asks for a new file and for exclusive creation. The template holds no variables, so the
// output name equals it unchanged.
TEST_F(PrintJobTest, DiskFileQueueAppendsOrMakesANewFile)
{
    const QString output = bed.root() + QStringLiteral("/out.txt");
    lp->SetOptions(CPrintQueue::DiskFile | CPrintQueue::SuppressBanner);
    lp->SetPrinterFileName(output);
    auto job = load(QStringLiteral("cfA030host"), "ldfA030host\n",
                    {{QStringLiteral("dfA030host"), "x"}});
    ASSERT_TRUE(job);
    job->Print();
    EXPECT_TRUE(job->Request().flags & PrinterJobFlags::PrintToFile);
    EXPECT_EQ(job->Request().outputFile, output);
    // Output that looks whole only when it is: each mode writes under a temporary name first.
    // An append queue's file is made by whichever job gets there first, not by each job that
    // was printed before it was there.
    constexpr std::uint32_t kWrite =
        PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenWhole;
    EXPECT_EQ(job->Request().fileOpenMode, kWrite | PrinterThreadJob::FileOpenCreateMissing);

    lp->SetOptions(CPrintQueue::DiskFile | CPrintQueue::CreateDiskFile);
    // As in the device settings test, the pending mark has to be cleared before Print is called
    // again; the new request then reflects the options changed above.
    job->SetRequestPending(false);
    job->Print();
    EXPECT_EQ(job->Request().fileOpenMode,
              kWrite | PrinterThreadJob::FileOpenCreate | PrinterThreadJob::FileOpenExclusive);
}

// FormatDequeued does more than build the reply: after it, destroying the job deletes its data
// files and its control file. The reply has one line per file, the data files first in
// control-file order and the control file last. Do not call it merely to get the text.
TEST_F(PrintJobTest, DequeuedJobTakesItsSpoolFilesAlong)
{
    auto job = load(QStringLiteral("cfA040host"), "ldfA040host\nldfA041host\n",
                    {{QStringLiteral("dfA040host"), "x"}, {QStringLiteral("dfA041host"), "y"}});
    ASSERT_TRUE(job);
    QString reply;
    job->FormatDequeued(&reply);
    EXPECT_EQ(reply, QStringLiteral("dfA040host dequeued\ndfA041host dequeued\ncfA040host dequeued\n"));
    // The files go when the job object is destroyed, so the checks must come after the reset.
    job.reset();
    EXPECT_FALSE(SpoolTestBed::exists(lp->GetDataSpoolPath(QStringLiteral("dfA040host"))));
    EXPECT_FALSE(SpoolTestBed::exists(lp->GetDataSpoolPath(QStringLiteral("dfA041host"))));
    EXPECT_FALSE(SpoolTestBed::exists(lp->GetControlSpoolPath(QStringLiteral("cfA040host"))));

    // A job that is only let go keeps its files.
    auto kept = load(QStringLiteral("cfA042host"), "ldfA042host\n",
                     {{QStringLiteral("dfA042host"), "x"}});
    ASSERT_TRUE(kept);
    kept.reset();
    EXPECT_TRUE(SpoolTestBed::exists(lp->GetControlSpoolPath(QStringLiteral("cfA042host"))));
}

// States 0 to 3 have names of their own; the 7 stands for a value outside that range, which must
// give "Unknown" rather than another entry of the string table.
TEST_F(PrintJobTest, StateNames)
{
    EXPECT_EQ(CPrintJob::StateText(0), QStringLiteral("Ready"));
    EXPECT_EQ(CPrintJob::StateText(1), QStringLiteral("Paused"));
    EXPECT_EQ(CPrintJob::StateText(2), QStringLiteral("Printing"));
    EXPECT_EQ(CPrintJob::StateText(3), QStringLiteral("Held"));
    EXPECT_EQ(CPrintJob::StateText(7), QStringLiteral("Unknown"));
}

} // namespace
