// Jobs found in a spool folder at start: a job removed after it was loaded takes the very files
// it was loaded from, whatever the case of the control file's extension, so that it does not come
// back at the next start; and the spool files that no job owns go at start.
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/tests/SpoolTestBed.h"

#include <QDir>

#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace {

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
        // A job whose number the first one has.
        {"cfA001other.cfa", "Pbob\nldfA001other\n"},
        {"dfA001other.dfa", "other"},
        // The stop file of no job.
        {"cfA004none.stp", ""},
        {"notes.txt", "the user's"},
    };
    for (const auto& [name, bytes] : files)
        ASSERT_TRUE(SpoolTestBed::write(folder + QLatin1String(name), bytes));

    // The program starts again.
    bed.app.reset();
    bed.app = std::make_unique<LpdTestApp>();
    bed.app->SetDataFolder(bed.root() + QStringLiteral("/data/"));
    bed.app->StartServer();

    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"cfA001host.cfa", "cfA001host.stp", "dfA001host.dfa", "notes.txt"}));
    const CPrintQueue* loaded = bed.app->FindQueue(QStringLiteral("lp"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Jobs().size(), 1u);
    for (const char* removed :
         {"dfA002left.dfa", "cfA003gone.cfa", "cfA001other.cfa", "dfA001other.dfa",
          "cfA004none.stp"})
        EXPECT_TRUE(bed.logText().contains(
            QStringLiteral("Queue lp: Spool file %1 removed - no job owns it")
                .arg(QLatin1String(removed))))
            << removed << "\n" << bed.logText().toStdString();
}

} // namespace
