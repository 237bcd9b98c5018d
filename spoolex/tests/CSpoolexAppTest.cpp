// The application core: the queue list, job states driven by the printer thread's reports, the
// listing's ranks and the log file.
#include "common/ErrorText.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/tests/SpoolTestBed.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SpoolexAppTest : public ::testing::Test
{
protected:
    CPrintJob* addJob(CPrintQueue* queue, int number, const QByteArray& user = "bob")
    {
        const QString digits = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
        SpoolTestBed::spool(queue, QStringLiteral("cfA") + digits + QStringLiteral("h"),
                            "P" + user + "\nldfA" + digits.toLatin1() + "h\n",
                            {{QStringLiteral("dfA") + digits + QStringLiteral("h"), "x"}});
        return bed.app->AddJob(queue->GetName(), QStringLiteral("cfA") + digits + QStringLiteral("h"),
                               true);
    }

    SpoolTestBed bed;
};

TEST_F(SpoolexAppTest, OrdinalSuffixes)
{
    const std::pair<int, const char*> cases[] = {
        {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"},
        {13, "13th"}, {21, "21st"}, {22, "22nd"}, {101, "101st"}, {111, "111th"}, {112, "112th"},
    };
    for (const auto& [rank, text] : cases)
        EXPECT_EQ(CSpoolexApp::FormatRank(rank), QString::fromLatin1(text));
}

TEST_F(SpoolexAppTest, PrintedJobIsHeldOrDeleted)
{
    CPrintQueue* holding = bed.queue(QStringLiteral("hold"),
                                     CPrintQueue::kDefaultOptions | CPrintQueue::HoldAfterPrinting);
    CPrintQueue* plain = bed.queue(QStringLiteral("plain"));
    CPrintJob* held = addJob(holding, 1);
    CPrintJob* gone = addJob(plain, 2);
    ASSERT_TRUE(held && gone);
    ASSERT_EQ(bed.app->submitted.size(), 2u);

    for (CPrintJob* job : {held, gone}) {
        bed.app->OnPrinterStatus(job->Request(), PrinterJobStatus::Printing);
        EXPECT_EQ(job->JobState(), CPrintJob::Printing);
    }
    bed.app->OnPrinterStatus(held->Request(), PrinterJobStatus::Printed);
    EXPECT_EQ(held->JobState(), CPrintJob::Held);
    EXPECT_EQ(holding->FindJob(1), held);

    const QString dataPath = plain->GetDataSpoolPath(QStringLiteral("dfA002h"));
    bed.app->OnPrinterStatus(gone->Request(), PrinterJobStatus::Printed);
    EXPECT_EQ(plain->FindJob(2), nullptr);
    EXPECT_FALSE(SpoolTestBed::exists(dataPath));
    EXPECT_EQ(bed.app->JobList().size(), 1u);
    EXPECT_TRUE(bed.logText().contains(QStringLiteral("Queue plain job number 2 printed to")));
}

TEST_F(SpoolexAppTest, FailedJobWaitsPausedAndPrintsAgainWhenItsQueueIsReleased)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("lp"));
    CPrintJob* job = addJob(queue, 3);
    ASSERT_TRUE(job);
    bed.app->OnPrinterStatus(job->Request(), PrinterJobStatus::Printing);
    job->Request().error = 0;
    bed.app->OnPrinterStatus(job->Request(), PrinterJobStatus::PrinterNotAvailable);
    EXPECT_EQ(job->JobState(), CPrintJob::Paused);
    EXPECT_FALSE(job->IsRequestPending());
    EXPECT_TRUE(bed.logText().contains(
        QStringLiteral("Queue lp job number 3 failed: printer not available")));
    // The status bar no longer says it prints.
    ASSERT_FALSE(bed.app->statusMessages.isEmpty());
    EXPECT_EQ(bed.app->statusMessages.last(),
              QStringLiteral("Queue lp job number 3 failed: printer not available"));

    // Releasing a queue that is not paused changes nothing.
    bed.app->submitted.clear();
    EXPECT_FALSE(bed.app->StartQueue(QStringLiteral("lp")));
    EXPECT_TRUE(bed.app->submitted.empty());
    queue->SetOptions(queue->Options() | CPrintQueue::PausePrinting);
    EXPECT_TRUE(bed.app->StartQueue(QStringLiteral("lp")));
    EXPECT_EQ(bed.app->submitted.size(), 1u);
    EXPECT_EQ(job->JobState(), CPrintJob::Ready);
}

// A job goes into a pipe whose reader takes part of it and then nothing: while it goes, the
// status bar counts what the reader took; once the job has failed, the status bar says so, not
// that it prints.
TEST_F(SpoolexAppTest, AfterAPipeStallsTheStatusBarSaysTheJobFailed)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("pipe"));
    CPrintJob* job = addJob(queue, 5);
    ASSERT_TRUE(job);
    PrinterThreadJob& request = job->Request();
    request.flags |= PrinterJobFlags::PrintToFile;
    request.outputFile = bed.root() + QStringLiteral("/pipe");
    bed.app->OnPrinterStatus(request, PrinterJobStatus::Printing);
    request.outputWritten = 4096;
    request.outputTaken = 1024;
    request.outputSize = 8192;
    bed.app->OnPrinterStatus(request, PrinterJobStatus::PrintingPage);
    EXPECT_TRUE(bed.app->statusMessages.last().contains(QStringLiteral("its reader has taken 1024 of 8192 bytes")))
        << bed.app->statusMessages.last().toStdString();
    request.error = ENXIO;
    bed.app->OnPrinterStatus(request, PrinterJobStatus::OutputWriteFailed);
    EXPECT_TRUE(bed.app->statusMessages.last().startsWith(
        QStringLiteral("Queue pipe job number 5 failed: the pipe %1 took nothing for 5 s")
            .arg(request.outputFile)))
        << bed.app->statusMessages.last().toStdString();
    EXPECT_EQ(job->JobState(), CPrintJob::Paused);
}

// A job whose request waits in the printer thread is not freed under it: removing it marks the
// request aborted, and the job goes with the thread's final report.
TEST_F(SpoolexAppTest, RemovingAQueuedJobWaitsForItsFinalStatus)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("lp"));
    CPrintJob* job = addJob(queue, 4);
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->IsRequestPending());
    QString reply;
    EXPECT_FALSE(bed.app->RemoveJob(QStringLiteral("lp"), 4, &reply, true));
    EXPECT_EQ(reply, QStringLiteral("dfA004h dequeued\ncfA004h dequeued\n"));
    EXPECT_EQ(queue->FindJob(4), job);
    EXPECT_EQ(job->Request().status.load(), PrinterJobStatus::Aborted);
    EXPECT_TRUE(SpoolTestBed::exists(queue->GetDataSpoolPath(QStringLiteral("dfA004h"))));

    bed.app->OnPrinterStatus(job->Request(), PrinterJobStatus::Aborted);
    EXPECT_EQ(queue->FindJob(4), nullptr);
    EXPECT_FALSE(SpoolTestBed::exists(queue->GetDataSpoolPath(QStringLiteral("dfA004h"))));
    EXPECT_TRUE(bed.app->JobList().empty());
}

TEST_F(SpoolexAppTest, HandedOverJobNeedsAnExistingQueue)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("lp"));
    SpoolTestBed::spool(queue, QStringLiteral("cfA009h"), "ldfA009h\n", {{"dfA009h", "x"}});
    EXPECT_EQ(bed.app->AddJob(QStringLiteral("other"), QStringLiteral("cfA009h"), true), nullptr);
    EXPECT_EQ(bed.app->FindQueue(QStringLiteral("other")), nullptr);
    EXPECT_FALSE(QFileInfo::exists(bed.dataFolder() + QStringLiteral("other")));
}

TEST_F(SpoolexAppTest, QueueListFromTheSettings)
{
    bed.app->WriteProfileStringEx(CSpoolexApp::Section(QStringLiteral("Queues")),
                                  QStringLiteral("Names"), QStringLiteral("alpha:beta"));
    bed.app->LoadQueues();
    EXPECT_NE(bed.app->FindQueue(QStringLiteral("alpha")), nullptr);
    EXPECT_NE(bed.app->FindQueue(QStringLiteral("beta")), nullptr);
    EXPECT_EQ(bed.app->Queues().size(), 2u);
}

TEST_F(SpoolexAppTest, EmptyQueueListMakesADefaultQueue)
{
    bed.app->defaultPrinter = QStringLiteral("\\\\srv\\HP LaserJet 4");
    bed.app->LoadQueues();
    ASSERT_EQ(bed.app->Queues().size(), 1u);
    EXPECT_NE(bed.app->FindQueue(QStringLiteral("HP")), nullptr);
    EXPECT_EQ(bed.app->GetProfileStringEx(CSpoolexApp::Section(QStringLiteral("Queues")),
                                          QStringLiteral("Names")),
              QStringLiteral("HP"));
}

TEST_F(SpoolexAppTest, EmptyQueueListWithoutAPrinterMakesNoQueue)
{
    // A nameless queue would spool into the data folder itself: it looks at no folder, so a data
    // folder that others may write brings no box about a queue without a name.
    bed.app->defaultPrinter.clear();
    ASSERT_TRUE(QFile::setPermissions(bed.dataFolder(), QFileDevice::Permissions(0x7777)));
    testsupport::ScriptedMessageBoxes boxes;
    bed.app->LoadQueues();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(bed.logText().contains(QStringLiteral("cannot spool"))) << bed.logText().toStdString();
    EXPECT_TRUE(bed.app->Queues().empty());
    EXPECT_TRUE(bed.app->GetProfileStringEx(CSpoolexApp::Section(QStringLiteral("Queues")),
                                            QStringLiteral("Names"))
                    .isEmpty());
}

TEST_F(SpoolexAppTest, ListeningPortIsASetting)
{
    const std::pair<int, int> cases[] = {{1515, 1515}, {0, 515}, {70000, 515}, {-1, 515}};
    for (const auto& [stored, used] : cases) {
        bed.app->WriteProfileIntEx(CSpoolexApp::Section(QStringLiteral("Settings")),
                                   QStringLiteral("Port"), stored);
        bed.app->LoadSettings();
        EXPECT_EQ(bed.app->Port(), used) << stored;
    }
    bed.app->WriteProfileStringEx(CSpoolexApp::Section(QStringLiteral("Settings")),
                                  QStringLiteral("Port"), QString());
    bed.app->LoadSettings();
    EXPECT_EQ(bed.app->Port(), 515);
}

// The data folder is made below the user's data folder, each of its folders the user's own and
// closed to others: one of the user's that others may write is closed, and the log says so once
// it starts; one that cannot be made, or another user's, is said in a box ("Unable to create"
// only of the one that could not be made), and the current folder serves when it is the user's
// own and closed to others; else there is no data folder, and no log of a bare name.
TEST(SpoolexDataFolderTest, TheUsersOwnClosedFolderBelowTheUserDataFolder)
{
    InstallSpoolexStringTables();
    QTemporaryDir folder;
    const QString refused = QStringLiteral("Spoolex's data folder '{home}/Orvane/Termora/' cannot be "
                                           "used: {home}/Orvane/Termora is not a folder of your "
                                           "own, or other users may write it: it is not used");
    const QString instead = QStringLiteral("\nThe current folder '{current}/' serves instead.");
    const auto giveAway = [](const QString& home) {
        return QDir().mkpath(home + QStringLiteral("/Orvane/Termora"))
               && ::chown(QFile::encodeName(home + QStringLiteral("/Orvane/Termora")).constData(),
                          4242, 4242)
                      == 0;
    };
    struct Case
    {
        const char* name;
        // Lays out the data home; false when it cannot be (an ordinary user cannot give a folder
        // to another user).
        std::function<bool(const QString& home)> layOut;
        QString box;
        // The current folder others may write.
        bool openCurrent;
        // The data folder closed to others, said in the log.
        bool closed;
    };
    const std::vector<Case> cases = {
        {"a data home that is not there yet", [](const QString&) { return true; }, QString(), false,
         false},
        {"the earlier release's folder that others may write",
         [](const QString& home) {
             return QDir().mkpath(home + QStringLiteral("/Orvane/Termora"))
                    && ::chmod(QFile::encodeName(home + QStringLiteral("/Orvane")).constData(), 0777)
                           == 0;
         },
         QString(), false, true},
        {"a file where the maker's folder goes",
         [](const QString& home) {
             return SpoolTestBed::write(home + QStringLiteral("/Orvane"), "a file");
         },
         QStringLiteral("Unable to create spool folder '{home}/Orvane/': ")
             + GetSystemErrorText(ENOTDIR).trimmed() + instead,
         false, false},
        {"another user's folder", giveAway, refused + instead, false, false},
        {"another user's folder, and a current folder others may write", giveAway,
         refused
             + QStringLiteral("\nNo folder is left for the log and for the queues' own spool "
                              "folders: nothing is written there until Spoolex starts with a "
                              "folder it can use."),
         true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = folder.filePath(QString::number(++index));
        const QString current = home + QStringLiteral("/current");
        ASSERT_TRUE(QDir().mkpath(current));
        ASSERT_EQ(::chmod(QFile::encodeName(current).constData(), c.openCurrent ? 0777 : 0700), 0);
        if (!c.layOut(home)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root can lay it out\n";
            continue;
        }
        const QString was = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(current));
        EnvironmentGuard dataHome("XDG_DATA_HOME", home);
        // Settings of their own: the log's name the last case stored is not this one's.
        ConfigSandbox sandbox;
        testsupport::ScriptedMessageBoxes boxes;
        {
            LpdTestApp app;
            app.StartServer();
            const QString box =
                QString(c.box).replace(QStringLiteral("{home}"), home).replace(QStringLiteral("{current}"), current);
            EXPECT_EQ(app.GetDataPath(), c.box.isEmpty() ? home + QStringLiteral("/Orvane/Termora/")
                                         : c.openCurrent ? QString()
                                                         : current + u'/');
            if (box.isEmpty()) {
                EXPECT_TRUE(boxes.requests().empty());
                for (const char* part : {"/Orvane", "/Orvane/Termora"}) {
                    struct stat status{};
                    ASSERT_EQ(::stat(QFile::encodeName(home + QLatin1String(part)).constData(), &status), 0);
                    EXPECT_EQ(status.st_mode & 022, 0u) << part;
                }
            } else {
                ASSERT_EQ(boxes.requests().size(), 1u);
                EXPECT_EQ(boxes.requests()[0].text.toStdString(), box.toStdString());
            }
            if (c.openCurrent) {
                // No log, and nothing written into the folder no one checked.
                EXPECT_TRUE(app.GetLogFileName(true).isEmpty());
            } else {
                const QByteArray log = SpoolTestBed::read(app.GetLogFileName(true));
                // A folder closed is said once, in the log; what the box said too.
                EXPECT_EQ(log.count(" was open to other users: their write permission was taken off"),
                          c.closed ? 1 : 0)
                    << log.toStdString();
                if (!box.isEmpty()) {
                    EXPECT_TRUE(log.contains(box.split(u'\n').first().toUtf8()))
                        << log.toStdString();
                }
            }
            app.StopServer();
        }
        QDir::setCurrent(was);
        if (c.openCurrent) {
            EXPECT_EQ(QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList());
        }
    }
}

TEST_F(SpoolexAppTest, LogLineEndsOnce)
{
    bed.app->Log(nullptr, QStringLiteral("message\r\n"));
    const QByteArray log = SpoolTestBed::read(bed.app->GetLogFileName(true));
    EXPECT_TRUE(log.endsWith(": message\r\n")) << log.toStdString();
    EXPECT_EQ(log.count('\n'), 1);
    // The daily name: the date before the extension, in the data folder.
    EXPECT_EQ(bed.app->GetLogFileName(true),
              bed.dataFolder() + QStringLiteral("Spoolex ")
                  + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                  + QStringLiteral(".log"));
}

TEST_F(SpoolexAppTest, DisabledLoggingStillReachesTheTrace)
{
    QTemporaryDir folder;
    const QString tracePath = folder.path() + QStringLiteral("/trace.txt");
    ASSERT_EQ(bed.app->Trace().Open(tracePath, QString(), false, false), 0);
    bed.app->SetPreferences(CSpoolexApp::kLoggingDisabled);
    bed.app->Log(nullptr, QStringLiteral("only in the trace"));
    EXPECT_TRUE(bed.app->GetLogFileName(true).isEmpty());
    EXPECT_FALSE(QDir(bed.dataFolder()).entryList({QStringLiteral("*.log")}).size() > 0);
    bed.app->Trace().Stop();
    EXPECT_TRUE(SpoolTestBed::read(tracePath).contains("only in the trace"));
}

TEST_F(SpoolexAppTest, OldDailyLogsArePruned)
{
    bed.app->SetPreferences(CSpoolexApp::kDeleteOldLogFiles);
    bed.app->SetLogRetentionDays(30);
    const QDate today = QDate::currentDate();
    const auto dailyName = [&](int daysAgo) {
        return bed.dataFolder() + QStringLiteral("Spoolex ")
               + today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log");
    };
    SpoolTestBed::write(dailyName(31), "old");
    SpoolTestBed::write(dailyName(30), "kept");
    SpoolTestBed::write(bed.dataFolder() + QStringLiteral("Spoolex 2019-02-30.log"), "no date");
    bed.app->Log(nullptr, QStringLiteral("first line of the day"));
    EXPECT_FALSE(SpoolTestBed::exists(dailyName(31)));
    EXPECT_TRUE(SpoolTestBed::exists(dailyName(30)));
    EXPECT_TRUE(SpoolTestBed::exists(bed.dataFolder() + QStringLiteral("Spoolex 2019-02-30.log")));
}

// The log's name is the user's own link to a log in another folder: the pruning keeps to the
// folder of the log's name. There only regular files go: a link of an old log's name stays, and so
// does the file it leads to, and a folder of such a name.
TEST_F(SpoolexAppTest, OldLogPruningKeepsToTheLogsOwnFolder)
{
    const QString elsewhere = bed.root() + QStringLiteral("/elsewhere/");
    const QString logs = bed.root() + QStringLiteral("/logs/");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString old = QStringLiteral("Spoolex ")
                        + QDate::currentDate().addDays(-40).toString(QStringLiteral("yyyy-MM-dd"))
                        + QStringLiteral(".log");
    const QString older = QStringLiteral("Spoolex ")
                          + QDate::currentDate().addDays(-41).toString(QStringLiteral("yyyy-MM-dd"))
                          + QStringLiteral(".log");
    const QString oldest = QStringLiteral("Spoolex ")
                           + QDate::currentDate().addDays(-42).toString(QStringLiteral("yyyy-MM-dd"))
                           + QStringLiteral(".log");
    ASSERT_TRUE(SpoolTestBed::write(elsewhere + old, "elsewhere"));
    ASSERT_TRUE(SpoolTestBed::write(elsewhere + QStringLiteral("Spoolex.log"), ""));
    ASSERT_TRUE(SpoolTestBed::write(logs + old, "old"));
    ASSERT_TRUE(QFile::link(elsewhere + old, logs + older));
    ASSERT_TRUE(QDir().mkpath(logs + oldest));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("Spoolex.log"), logs + QStringLiteral("Spoolex.log")));
    bed.app->SetLogFileName(logs + QStringLiteral("Spoolex.log"));
    bed.app->SetPreferences(CSpoolexApp::kDeleteOldLogFiles);
    bed.app->SetLogRetentionDays(30);
    EXPECT_EQ(bed.app->DeleteOldLogFiles(), 1);
    EXPECT_FALSE(SpoolTestBed::exists(logs + old));
    EXPECT_EQ(SpoolTestBed::read(elsewhere + old), "elsewhere");
    EXPECT_TRUE(QFileInfo(logs + older).isSymLink());
    EXPECT_TRUE(QFileInfo(logs + oldest).isDir());
}

} // namespace
