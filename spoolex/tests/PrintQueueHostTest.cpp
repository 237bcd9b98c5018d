// A print queue and its jobs held by a recording host instead of the application: the settings,
// the print requests and the queue's warnings all go through PrintQueueHost, and no message box
// opens on the queue's own account.
#include "common/printing/PrinterThreadJob.h"
#include "platform/AppBase.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/PrintQueueHost.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/tests/SpoolTestBed.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

class RecordingQueueHost : public PrintQueueHost
{
public:
    explicit RecordingQueueHost(const QString& dataFolder) : m_dataFolder(dataFolder) {}

    platform::AppBase& Settings() override { return m_settings; }
    QString GetDataPath() override { return m_dataFolder; }
    QString DefaultPrinterName() const override { return QStringLiteral("office"); }
    bool IsInstalledPrinter(const QString&) const override { return true; }
    void SubmitPrintRequest(CPrintJob* job, PrinterThreadJob& request) override
    {
        submitted.push_back({job, request.inputFiles});
    }
    void ShowQueueWarning(const QString& text) override { warnings.append(text); }
    void LogQueueLine(const QString& text) override { logLines.append(text); }

    struct Submitted
    {
        CPrintJob* job;
        QStringList inputFiles;
    };
    std::vector<Submitted> submitted;
    QStringList warnings;
    QStringList logLines;

private:
    platform::AppBase m_settings;
    QString m_dataFolder;
};

class PrintQueueHostTest : public ::testing::Test
{
protected:
    PrintQueueHostTest()
    {
        InstallSpoolexStringTables();
        QDir().mkpath(host.GetDataPath());
    }

    ConfigSandbox sandbox;
    QTemporaryDir data;
    RecordingQueueHost host{data.path() + QStringLiteral("/data/")};
};

TEST_F(PrintQueueHostTest, QueueSettingsAndJobRequestsGoThroughTheHost)
{
    {
        CPrintQueue queue(&host, QStringLiteral("lp"));
        EXPECT_EQ(queue.PrinterName(), QStringLiteral("office"));
        EXPECT_EQ(queue.SpoolFolder(), data.path() + QStringLiteral("/data/lp/"));
        queue.SetCodePage(QStringLiteral("cp037"));
        queue.Save();
    }
    CPrintQueue queue(&host, QStringLiteral("lp"));
    EXPECT_EQ(queue.CodePage(), QStringLiteral("cp037"));

    SpoolTestBed::spool(&queue, QStringLiteral("cfA007a"), "ldfA007a\n", {{"dfA007a", "x"}});
    CPrintJob* job = queue.AddJob(QStringLiteral("cfA007a.cfa"));
    ASSERT_NE(job, nullptr);
    job->Print();
    ASSERT_EQ(host.submitted.size(), 1u);
    EXPECT_EQ(host.submitted[0].job, job);
    EXPECT_EQ(host.submitted[0].inputFiles,
              QStringList{queue.GetDataSpoolPath(QStringLiteral("dfA007a"))});
}

TEST_F(PrintQueueHostTest, RefusedSpoolFolderIsToldToTheHost)
{
    // The folder asked for, after the case has set it up; what the host is told ("{folder}":
    // the folder asked for).
    struct Case
    {
        const char* name;
        std::function<QString(CPrintQueue&, const QString& root)> askedFolder;
        QString warning;
        // The warning is a log line too (the folder could not be taken).
        bool logged;
    };
    const std::vector<Case> cases = {
        {"a job prints",
         [](CPrintQueue& queue, const QString& root) {
             SpoolTestBed::spool(&queue, QStringLiteral("cfA007a"), "ldfA007a\n",
                                 {{"dfA007a", "x"}});
             queue.AddJob(QStringLiteral("cfA007a.cfa"))->SetJobStateField(CPrintJob::Printing);
             return root + QStringLiteral("/elsewhere");
         },
         QStringLiteral("Cannot change spool folder. Job number 7 is still printing."), false},
        {"the folder cannot be made",
         [](CPrintQueue&, const QString& root) {
             SpoolTestBed::write(root + QStringLiteral("/plain"), "not a folder");
             return root + QStringLiteral("/plain/spool");
         },
         // The system's error text ends its line, as every system error text does.
         QStringLiteral("Unable to create spool folder '{folder}/': Not a directory\r\n"), true},
        {"others may write the folder",
         [](CPrintQueue&, const QString& root) {
             const QString folder = root + QStringLiteral("/open");
             QDir().mkpath(folder);
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                               | QFileDevice::WriteOther | QFileDevice::ExeOther);
             return folder;
         },
         QStringLiteral("Queue lp cannot spool in '{folder}/': {folder} is not a folder of your "
                        "own, or other users may write it: it is not used"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.warnings.clear();
        host.logLines.clear();
        QTemporaryDir root;
        CPrintQueue queue(&host, QStringLiteral("lp"));
        const QString before = queue.SpoolFolder();
        testsupport::ScriptedMessageBoxes boxes;

        const QString folder = c.askedFolder(queue, root.path());
        EXPECT_FALSE(queue.SetSpoolFolder(folder));
        const QString warning = QString(c.warning).replace(QStringLiteral("{folder}"), folder);
        EXPECT_EQ(host.warnings.join(u'\n').toStdString(), warning.toStdString());
        EXPECT_EQ(host.logLines, c.logged ? QStringList{warning} : QStringList());
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_EQ(queue.SpoolFolder(), before);
    }
}

} // namespace
