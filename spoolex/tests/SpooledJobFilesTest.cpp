// Jobs found in a spool folder at start: a job removed after it was loaded takes the very files
// it was loaded from, whatever the case of the control file's extension, so that it does not come
// back at the next start; every whole job is listed, one whose number another has under a free
// number; and the spool files that no job owns go at start.
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/tests/SpoolTestBed.h"

#include <QDir>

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
        const CPrintQueue* queue = bed.app->FindQueue(QStringLiteral("lp"));
        if (std::string(c.name) == "from two hosts") {
            const CPrintJob* stopped = queue->FindJob(1001);
            ASSERT_NE(stopped, nullptr);
            EXPECT_TRUE(stopped->IsStoppedMidPrint());
        }
        // Both print from their own data.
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
}

// Two queues over one spool folder: each lists both whole jobs of one number, the second under
// a free number given it once, and nothing is removed.
TEST(SpooledJobFiles, TwoQueuesOverOneFolderListBothJobsOfOneNumber)
{
    SpoolTestBed bed;
    const QString folder = bed.root() + QStringLiteral("/shared/");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")})
        ASSERT_TRUE(bed.queue(name)->SetSpoolFolder(folder));
    const std::pair<const char*, QByteArray> files[] = {
        {"cfA001one.cfa", "Pbob\nldfA001one\n"}, {"dfA001one.dfa", "sent to a"},
        {"cfA001two.cfa", "Pann\nldfA001two\n"}, {"dfA001two.dfa", "sent to b"}};
    for (const auto& [name, bytes] : files)
        ASSERT_TRUE(SpoolTestBed::write(folder + QLatin1String(name), bytes));

    startAgain(bed);
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        SCOPED_TRACE(name.toStdString());
        const CPrintQueue* queue = bed.app->FindQueue(name);
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->SpoolFolder(), folder);
        EXPECT_EQ(jobsWithTheirData(queue), (QStringList{"1: sent to a", "1001: sent to b"}));
    }
    EXPECT_EQ(bed.app->JobList().size(), 4u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"1.cfA001two.cfa", "1.dfA001two.dfa", "cfA001one.cfa",
                           "dfA001one.dfa"}));
    EXPECT_EQ(bed.logText().count(QStringLiteral("loaded as job number 1001")), 1)
        << bed.logText().toStdString();
    EXPECT_FALSE(bed.logText().contains(QStringLiteral("removed"))) << bed.logText().toStdString();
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
