// Jobs found in a spool folder at start: a job removed after it was loaded takes the very files
// it was loaded from, whatever the case of the control file's extension, so that it does not come
// back at the next start; every whole job is listed, one whose number another has under a free
// number; and the spool files that no job owns go at start.
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/PrintQueueHost.h"
#include "spoolex/tests/SpoolTestBed.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The program starts again on the folders of the bed.
void startAgain(SpoolTestBed& bed)
{
    bed.app.reset();
    bed.app = std::make_unique<LpdTestApp>();
    bed.app->SetDataFolder(bed.root() + QStringLiteral("/data/"));
    bed.app->StartServer();
}

// Each job of the queue, as "number: data" with the data of its data file, by number.
QStringList jobsWithTheirData(const CPrintQueue* queue)
{
    QStringList jobs;
    for (const auto& [key, job] : queue->Jobs())
        jobs.append(QStringLiteral("%1: %2").arg(job->JobNumber()).arg(QString::fromLatin1(
            SpoolTestBed::read(queue->GetDataSpoolPath(job->DataFiles().front().spoolName)))));
    return jobs;
}

// A queue "lp" whose spool holds the files when the program starts, and what it makes of them:
// the jobs it lists, the files left and the log lines it writes once each.
struct SpoolAtStart
{
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> files;
    QStringList jobs;
    QStringList filesAfter;
    QStringList logged;
};

// Writes the case's files into the spool folder of queue "lp" of a new bed; the folder.
QString spoolInto(SpoolTestBed& bed, const SpoolAtStart& c)
{
    const QString folder = bed.queue(QStringLiteral("lp"))->SpoolFolder();
    for (const auto& [name, bytes] : c.files)
        EXPECT_TRUE(SpoolTestBed::write(folder + QLatin1String(name), bytes)) << name;
    return folder;
}

void expectLoggedOnce(SpoolTestBed& bed, const SpoolAtStart& c)
{
    for (const QString& line : c.logged)
        EXPECT_EQ(bed.logText().count(line), 1) << line.toStdString() << "\n"
                                                << bed.logText().toStdString();
}

// Starts the program twice on the case's spool: each time it lists the case's jobs, leaves the
// case's files and logs its lines once, and removes nothing.
void expectTheSameAtTwoStarts(SpoolTestBed& bed, const SpoolAtStart& c, const QString& folder)
{
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        startAgain(bed);
        const CPrintQueue* queue = bed.app->FindQueue(QStringLiteral("lp"));
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(jobsWithTheirData(queue), c.jobs);
        EXPECT_EQ(bed.app->JobList().size(), std::size_t(c.jobs.size()));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.filesAfter);
        expectLoggedOnce(bed, c);
        EXPECT_FALSE(bed.logText().contains(QStringLiteral("removed")))
            << bed.logText().toStdString();
    }
}

// Prints every job of queue "lp"; each printed job as "number: data" with the data of the file
// its print request reads, sorted, beside the case's jobs, sorted.
void expectEachPrintsItsOwnData(SpoolTestBed& bed, const SpoolAtStart& c)
{
    const CPrintQueue* queue = bed.app->FindQueue(QStringLiteral("lp"));
    for (const auto& [key, job] : queue->Jobs())
        bed.app->SetJobState(job.get(), CPrintJob::Ready);
    ASSERT_EQ(bed.app->submitted.size(), std::size_t(c.jobs.size()));
    QStringList printed;
    for (CPrintJob* job : bed.app->submitted)
        printed.append(QStringLiteral("%1: %2").arg(job->JobNumber()).arg(QString::fromLatin1(
            SpoolTestBed::read(job->Request().inputFiles.value(0)))));
    QStringList expected = c.jobs;
    expected.sort();
    printed.sort();
    EXPECT_EQ(printed, expected);
}

TEST(SpooledJobFiles, RemovedJobTakesAnUpperCaseControlFileAlong)
{
    SpoolTestBed bed;
    const QString folder = bed.dataFolder() + QStringLiteral("up/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(SpoolTestBed::write(folder + QStringLiteral("dfA050host.dfa"), "x"));
    ASSERT_TRUE(SpoolTestBed::write(folder + QStringLiteral("cfA050host.CFA"), "ldfA050host\n"));

    CPrintQueue* queue = bed.queue(QStringLiteral("up"));
    ASSERT_NE(queue->FindJob(50), nullptr) << "the job was loaded from the spool folder";
    QString reply;
    ASSERT_TRUE(bed.app->RemoveJob(QStringLiteral("up"), 50, &reply, false));
    EXPECT_EQ(queue->FindJob(50), nullptr);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList())
        << "a control file left behind would bring the job back at the next start";
}

// At start every control, data and stop file of a queue's folder that no job owns is removed,
// each with a log line: nothing stays in the spool unlisted. The jobs' own files and files of
// other kinds stay.
TEST(SpooledJobFiles, FilesNoJobOwnsAreRemovedAtStart)
{
    SpoolTestBed bed;
    const CPrintQueue* queue = bed.queue(QStringLiteral("lp"));
    const QString folder = queue->SpoolFolder();
    const std::pair<const char*, QByteArray> files[] = {
        // A job, cut short while it printed.
        {"cfA001host.cfa", "Pbob\nldfA001host\n"},
        {"dfA001host.dfa", "kept"},
        {"cfA001host.stp", ""},
        // A data file without its control file.
        {"dfA002left.dfa", "left"},
        // A control file whose data file never came.
        {"cfA003gone.cfa", "Pbob\nldfA003gone\n"},
        // The stop file of no job.
        {"cfA004none.stp", ""},
        {"notes.txt", "the user's"},
    };
    for (const auto& [name, bytes] : files)
        ASSERT_TRUE(SpoolTestBed::write(folder + QLatin1String(name), bytes));

    startAgain(bed);

    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"cfA001host.cfa", "cfA001host.stp", "dfA001host.dfa", "notes.txt"}));
    const CPrintQueue* loaded = bed.app->FindQueue(QStringLiteral("lp"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Jobs().size(), 1u);
    for (const char* removed :
         {"dfA002left.dfa", "cfA003gone.cfa", "cfA004none.stp"})
        EXPECT_TRUE(bed.logText().contains(
            QStringLiteral("Queue lp: Spool file %1 removed - no job owns it")
                .arg(QLatin1String(removed))))
            << removed << "\n" << bed.logText().toStdString();
}

// Two whole jobs of one number in a queue's spool (from two hosts, or both received under a
// taken number) were both acknowledged to their senders: at start both are listed, the second
// under the first free number, its files renamed to that number as a job received under a taken
// number is named, with a log line; nothing is removed, both print, and the next start finds
// them as they are. A job stopped while printing keeps its mark.
TEST(SpooledJobFiles, WholeJobsOfOneNumberAreAllListedAtStart)
{
    const SpoolAtStart cases[] = {
        {"from two hosts",
         {{"cfA001host.cfa", "Pbob\nldfA001host\n"}, {"dfA001host.dfa", "first"},
          {"cfA001other.cfa", "Pann\nldfA001other\n"}, {"dfA001other.dfa", "second"},
          {"cfA001other.stp", ""}},
         {"1: first", "1001: second"},
         {"1.cfA001other.cfa", "1.cfA001other.stp", "1.dfA001other.dfa", "cfA001host.cfa",
          "dfA001host.dfa"},
         {"Queue lp: Job cfA001other.cfa has number 1, which another job has - loaded as job "
          "number 1001"}},
        // Renumbered on receipt both, a file of number 2001 already in the spool.
        {"both renumbered before",
         {{"1.cfA001a.cfa", "Pbob\nldfA001a\n"}, {"1.dfA001a.dfa", "first"},
          {"1.cfA001b.cfa", "Pann\nldfA001b\n"}, {"1.dfA001b.dfa", "second"},
          {"2.cfA001c.cfa", "Pcid\nldfA001c\n"}, {"2.dfA001c.dfa", "third"}},
         {"1001: first", "2001: third", "3001: second"},
         {"1.cfA001a.cfa", "1.dfA001a.dfa", "2.cfA001c.cfa", "2.dfA001c.dfa", "3.cfA001b.cfa",
          "3.dfA001b.dfa"},
         {"Queue lp: Job 1.cfA001b.cfa has number 1001, which another job has - loaded as job "
          "number 3001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpoolTestBed bed;
        const QString folder = spoolInto(bed, c);
        expectTheSameAtTwoStarts(bed, c, folder);
        const CPrintQueue* queue = bed.app->FindQueue(QStringLiteral("lp"));
        ASSERT_NE(queue, nullptr);
        if (std::string(c.name) == "from two hosts") {
            const CPrintJob* stopped = queue->FindJob(1001);
            ASSERT_NE(stopped, nullptr);
            EXPECT_TRUE(stopped->IsStoppedMidPrint());
        }
        // Both print from their own data.
        expectEachPrintsItsOwnData(bed, c);
    }
}

// A spool folder belongs to one queue. Two queues that a previous version let share one: at
// start the first keeps the folder and lists its whole jobs (one of a number the other has under a
// free number, as any), and the second spools in a folder of its own from then on, with a log
// line; nothing is removed. A job sent to the second queue afterwards is listed on it alone, at
// this start and the next. A queue asked to spool in a folder another queue has is refused, and
// the user is told why.
TEST(SpooledJobFiles, TwoQueuesNeverShareASpoolFolder)
{
    SpoolTestBed bed;
    const QString folder = bed.root() + QStringLiteral("/shared/");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")})
        bed.app->WriteProfileStringEx(CPrintQueue::SectionOf(name), QStringLiteral("SpoolFolder"),
                                      folder);
    bed.app->WriteProfileStringEx(PrintQueueHost::Section(QStringLiteral("Queues")),
                                  QStringLiteral("Names"), QStringLiteral("a:b"));
    const std::pair<const char*, QByteArray> files[] = {
        {"cfA001one.cfa", "Pbob\nldfA001one\n"}, {"dfA001one.dfa", "sent to a"},
        {"cfA001two.cfa", "Pann\nldfA001two\n"}, {"dfA001two.dfa", "sent to b"}};
    for (const auto& [name, bytes] : files)
        ASSERT_TRUE(SpoolTestBed::write(folder + QLatin1String(name), bytes));

    startAgain(bed);
    const QString own = bed.dataFolder() + QStringLiteral("b/");
    EXPECT_EQ(bed.app->FindQueue(QStringLiteral("a"))->SpoolFolder(), folder);
    EXPECT_EQ(jobsWithTheirData(bed.app->FindQueue(QStringLiteral("a"))),
              (QStringList{"1: sent to a", "1001: sent to b"}));
    EXPECT_EQ(bed.app->FindQueue(QStringLiteral("b"))->SpoolFolder(), own);
    EXPECT_TRUE(bed.app->FindQueue(QStringLiteral("b"))->Jobs().empty());
    EXPECT_EQ(bed.logText().count(QStringLiteral("Queue b: Spool folder %1 is queue a's - a spool "
                                                 "folder belongs to one queue, so queue b now "
                                                 "spools in %2")
                                      .arg(folder, own)),
              1)
        << bed.logText().toStdString();
    EXPECT_FALSE(bed.logText().contains(QStringLiteral("removed"))) << bed.logText().toStdString();
    // Whose each job was nothing tells: the log names every job of the folder, b's among them,
    // as a's from now on.
    for (const auto& [name, number] : {std::pair{"cfA001one", 1}, {"1.cfA001two", 1001}})
        EXPECT_EQ(bed.logText().count(QStringLiteral("Queue b: Job %1 (number %2) stays in spool "
                                                     "folder %3, whose jobs are queue a's from now "
                                                     "on")
                                          .arg(QLatin1String(name))
                                          .arg(number)
                                          .arg(folder)),
                  1)
            << bed.logText().toStdString();

    // A job for b, as its connection hands it over.
    CPrintQueue* b = bed.app->FindQueue(QStringLiteral("b"));
    SpoolTestBed::spool(b, QStringLiteral("cfA002three"), "Pcid\nldfA002three\n",
                        {{QStringLiteral("dfA002three"), "sent to b later"}});
    ASSERT_NE(bed.app->AddJob(QStringLiteral("b"), QStringLiteral("cfA002three"), false), nullptr);
    startAgain(bed);
    EXPECT_EQ(jobsWithTheirData(bed.app->FindQueue(QStringLiteral("a"))),
              (QStringList{"1: sent to a", "1001: sent to b"}));
    EXPECT_EQ(jobsWithTheirData(bed.app->FindQueue(QStringLiteral("b"))),
              QStringList{"2: sent to b later"});
    EXPECT_EQ(bed.app->JobList().size(), 3u);

    // Setting another queue's folder is refused; the queue keeps its own.
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    b = bed.app->FindQueue(QStringLiteral("b"));
    EXPECT_FALSE(b->SetSpoolFolder(folder));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("The folder %1 is the spool folder of queue a. A spool folder belongs "
                             "to one queue: choose another folder for queue b.")
                  .arg(folder));
    EXPECT_EQ(b->SpoolFolder(), own);
    EXPECT_EQ(b->Jobs().size(), 1u);
}

// A spool folder written by the previous version, whose data-file names beginning with a digit
// (a client that does not use the dfA form) were stored as the client sent them: every job is
// loaded whole at the first start after the upgrade, nothing is removed, it prints its own data,
// and one whose number another job has is renumbered with its files.
TEST(SpooledJobFiles, DataFileNamesOfThePreviousVersionThatBeginWithADigitStayTheirJobs)
{
    const SpoolAtStart cases[] = {
        {"a digit-led data file",
         {{"cfA123host.cfa", "Hhost\nPbob\nl123report.txt\nN123report.txt\n"},
          {"123report.txt.dfa", "the report"}},
         {"123: the report"},
         {"123report.txt.dfa", "cfA123host.cfa"},
         {}},
        {"one beside a job received since",
         {{"cfA124host.cfa", "Pbob\nl7\nU7\n"}, {"7.dfa", "old"},
          {"cfA125host.cfa", "Pann\nl8\n"}, {"0.8.dfa", "new"}},
         {"124: old", "125: new"},
         {"0.8.dfa", "7.dfa", "cfA124host.cfa", "cfA125host.cfa"},
         {}},
        {"renumbered",
         {{"cfA200host.cfa", "Pbob\nldfA200host\n"}, {"dfA200host.dfa", "first"},
          {"cfA200other.cfa", "Pann\nl0.5x\n"}, {"0.5x.dfa", "second"}},
         {"200: first", "1200: second"},
         {"1.0.5x.dfa", "1.cfA200other.cfa", "cfA200host.cfa", "dfA200host.dfa"},
         {"Queue lp: Job cfA200other.cfa has number 200, which another job has - loaded as job "
          "number 1200"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpoolTestBed bed;
        const QString folder = spoolInto(bed, c);
        expectTheSameAtTwoStarts(bed, c, folder);
        const CPrintQueue* queue = bed.app->FindQueue(QStringLiteral("lp"));
        ASSERT_NE(queue, nullptr);
        for (const auto& [key, job] : queue->Jobs())
            EXPECT_EQ(job->GetTotalSize(),
                      QFileInfo(queue->GetDataSpoolPath(job->DataFiles().front().spoolName)).size());
        expectEachPrintsItsOwnData(bed, c);
        // Removed, the job takes its own files along.
        while (!queue->Jobs().empty()) {
            CPrintJob* job = queue->Jobs().begin()->second.get();
            job->SetRequestPending(false);
            bed.app->RemoveJob(QStringLiteral("lp"), job->JobNumber(), nullptr, false);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList());
    }
}

// A control file in the spool that names a data file another spooled job owns (placed there by
// hand, or left by an older release that took such files) is not loaded at start: the file is
// the job's whose name carries it (dfA555farhost of cfA555farhost), however the other's name
// sorts. The refused control file goes with a log line that says why; the other job's files stay
// as they are. When the names do not tell whose the file is, no job takes it: both stay, unlisted,
// and the log says why. A control file a connection was still receiving when the program stopped
// (".part") is no job: it goes, and so does the data file only it named.
TEST(SpooledJobFiles, AControlFileNamingAnotherJobsDataFileIsDroppedAtStart)
{
    const QByteArray davesControl = "Hfarhost\nPdave\nldfA555farhost\nUdfA555farhost\n";
    const QStringList davesFiles{"cfA555farhost.cfa", "dfA555farhost.dfa"};
    const QString davesRefusal = QStringLiteral(
        "Queue lp: Control file %1 rejected - data file dfA555farhost belongs to job number 555");
    const QString removed = QStringLiteral("Queue lp: Spool file %1 removed - no job owns it");
    const QString disputed = QStringLiteral(
        "Queue lp: Control file %1 rejected - data file dfA999zed is also named by control file "
        "%2, and their names do not tell whose it is - both stay in the spool folder until one of "
        "them is removed");
    const SpoolAtStart cases[] = {
        {"a print line, its control file first by name",
         {{"cfA405evil.cfa", "Pmallory\nldfA555farhost\n"}, {"cfA555farhost.cfa", davesControl},
          {"dfA555farhost.dfa", "dave's data"}},
         {"555: dave's data"},
         davesFiles,
         {davesRefusal.arg("cfA405evil"), removed.arg("cfA405evil.cfa")}},
        {"a U line",
         {{"cfA405evil.cfa", "Pmallory\nldfA405evil\nUdfA555farhost\n"},
          {"dfA405evil.dfa", "hers"}, {"cfA555farhost.cfa", davesControl},
          {"dfA555farhost.dfa", "dave's data"}},
         {"555: dave's data"},
         davesFiles,
         {davesRefusal.arg("cfA405evil"), removed.arg("cfA405evil.cfa"),
          removed.arg("dfA405evil.dfa")}},
        // Names whose number and host are the file's, and which sort before the owner's.
        {"a blank for the control file's letter",
         {{"cf 555farhost.cfa", "Pmallory\nldfA555farhost\n"}, {"cfA555farhost.cfa", davesControl},
          {"dfA555farhost.dfa", "dave's data"}},
         {"555: dave's data"},
         davesFiles,
         {removed.arg("cf 555farhost.cfa")}},
        {"a digit for the control file's letter",
         {{"cf0555farhost.cfa", "Pmallory\nldfA555farhost\n"}, {"cfA555farhost.cfa", davesControl},
          {"dfA555farhost.dfa", "dave's data"}},
         {"555: dave's data"},
         davesFiles,
         {removed.arg("cf0555farhost.cfa")}},
        {"a control file a connection was still receiving",
         {{"cf0555farhost.cfa.part", "Pmallory\nldfA555farhost\n"},
          {"cfA555farhost.cfa", davesControl}, {"dfA555farhost.dfa", "dave's data"},
          {"cfA600cut.cfa.part", "Perin\nldfA600cut\n"}, {"dfA600cut.dfa", "400 of 1000 bytes"}},
         {"555: dave's data"},
         davesFiles,
         {removed.arg("cf0555farhost.cfa.part"), removed.arg("cfA600cut.cfa.part"),
          removed.arg("dfA600cut.dfa")}},
        {"a file whose name neither job carries",
         {{"cfA100ann.cfa", "Pann\nldfA999zed\n"}, {"cfA200bob.cfa", "Pbob\nldfA999zed\n"},
          {"dfA999zed.dfa", "shared"}},
         {},
         {"cfA100ann.cfa", "cfA200bob.cfa", "dfA999zed.dfa"},
         {disputed.arg("cfA100ann", "cfA200bob"), disputed.arg("cfA200bob", "cfA100ann")}},
        {"a file both jobs' names carry",
         {{"cfA999zed.cfa", "Pann\nldfA999zed\n"}, {"cfB999zed.cfa", "Pbob\nldfA999zed\n"},
          {"dfA999zed.dfa", "shared"}},
         {},
         {"cfA999zed.cfa", "cfB999zed.cfa", "dfA999zed.dfa"},
         {disputed.arg("cfA999zed", "cfB999zed"), disputed.arg("cfB999zed", "cfA999zed")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpoolTestBed bed;
        const QString folder = spoolInto(bed, c);
        startAgain(bed);
        const CPrintQueue* queue = bed.app->FindQueue(QStringLiteral("lp"));
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(jobsWithTheirData(queue), c.jobs);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.filesAfter);
        expectLoggedOnce(bed, c);
    }
}

} // namespace
