// A print queue and its jobs held by a recording host instead of the application: the settings,
// the print requests and the queue's warnings all go through PrintQueueHost, and no message box
// opens on the queue's own account.
#include "common/printing/PrinterThreadJob.h"
#include "platform/AppBase.h"
#include "platform/PerUserDataFolder.h"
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

#include <sys/stat.h>
#include <unistd.h>

namespace {

class RecordingQueueHost : public PrintQueueHost
{
public:
    // The data folder (ending in '/') as the program's per-user one, whose queue folders it
    // closes, or as one the user configured, only checked.
    explicit RecordingQueueHost(const QString& dataFolder, bool perUser = true)
        : m_dataFolder(dataFolder)
    {
        int failed = -1;
        platform::WritePlace refused;
        if (perUser)
            m_perUser.Take(QFileInfo(dataFolder.chopped(1)).path(), {dataFolder}, {}, failed, refused);
    }

    platform::AppBase& Settings() override { return m_settings; }
    QString GetDataPath() override { return m_dataFolder; }
    platform::WritePlace::OpenFolder OpenFolderFor(const QString& folder) const override
    {
        return m_perUser.OpenFor(folder);
    }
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
    platform::PerUserDataFolder m_perUser;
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

// A queue's own spool folder, in the data folder, that the user (or an earlier release, under a
// umask that lets others write) made open to others is closed to them and used, and the log says
// so, once; one of another user's there is refused, the warning naming the queue. A folder the
// settings name elsewhere that others may write stays refused (above): the program did not make
// it.
TEST_F(PrintQueueHostTest, TheQueuesOwnFolderOpenToOthersIsClosedAnotherUsersRefused)
{
    const QString own = host.GetDataPath() + QStringLiteral("lp");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    {
        CPrintQueue queue(&host, QStringLiteral("lp"));
        EXPECT_EQ(queue.SpoolFolder(), own + u'/');
        EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join(u'\n').toStdString();
        EXPECT_EQ(host.logLines, QStringList{QStringLiteral("Folder %1/ was open to other users: "
                                                            "their write permission was taken off")
                                                 .arg(own)});
        struct stat status{};
        ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0755u);
    }
    host.logLines.clear();
    CPrintQueue again(&host, QStringLiteral("lp"));
    EXPECT_TRUE(host.logLines.isEmpty());

    const QString theirs = host.GetDataPath() + QStringLiteral("theirs");
    ASSERT_TRUE(QDir().mkpath(theirs));
    if (::chown(QFile::encodeName(theirs).constData(), 4242, 4242) != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    CPrintQueue refused(&host, QStringLiteral("theirs"));
    EXPECT_TRUE(refused.SpoolFolder().isEmpty());
    EXPECT_EQ(host.warnings,
              QStringList{QStringLiteral("Queue theirs cannot spool in '%1/': %1 is not a folder of "
                                         "your own, or other users may write it: it is not used")
                              .arg(theirs)});
}

} // namespace
