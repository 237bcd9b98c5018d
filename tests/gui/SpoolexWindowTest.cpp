// Spoolex's window on the virtual display, in settings and data folders of its own: a job sent
// over LPD, chosen in the job list and viewed through the View menu with the pointer.
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexChildView.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/CSpoolexListCtrl.h"
#include "spoolex/ui/CSpoolexMainFrame.h"
#include "tests/gui/SpoolexSandbox.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QWindow>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

void clickAt(const QPoint& at)
{
    QString failure;
    ASSERT_TRUE(XdoTool::run({"mousemove", QString::number(at.x()), QString::number(at.y()),
                              "click", "1"},
                             &failure))
        << failure.toStdString();
}

class SpoolexWindowTest : public SpoolexSandbox
{
protected:
    void SetUp() override
    {
        SpoolexSandbox::SetUp();
        InstallSpoolexStringTables();
    }

    void TearDown() override { spoolex.reset(); }

    void start(bool printing = false)
    {
        spoolex = std::make_unique<CSpoolexDesktopApp>();
        ASSERT_TRUE(spoolex->InitInstance(printing));
        CSpoolexMainFrame* frame = spoolex->MainFrame();
        frame->show();
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); },
            kWaitMs));
    }

    // A click on the menu bar's title, then on the command's item once the menu shows.
    void chooseMenuItem(const QString& title, std::uint32_t id)
    {
        CSpoolexMainFrame* frame = spoolex->MainFrame();
        QMenu* menu = nullptr;
        for (QAction* entry : frame->menuBar()->actions()) {
            if (entry->text().remove(u'&') == title)
                menu = entry->menu();
        }
        ASSERT_NE(menu, nullptr) << title.toStdString();
        const QRect at = frame->menuBar()->actionGeometry(menu->menuAction());
        ASSERT_NO_FATAL_FAILURE(clickAt(frame->menuBar()->mapToGlobal(at.center())));
        ASSERT_TRUE(platform::pumpUntil([&] { return menu->isVisible(); }, kWaitMs));
        QAction* item = frame->Action(id);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        ASSERT_NO_FATAL_FAILURE(clickAt(menu->mapToGlobal(menu->actionGeometry(item).center())));
    }

    std::unique_ptr<CSpoolexDesktopApp> spoolex;
};

// View Data File of a job whose data is HTML opens it as plain text: with the user's $VISUAL and
// $EDITOR unset, the desktop's application for text/plain gets the spool file, never the one for
// HTML, which a look at the content would choose.
TEST_F(SpoolexWindowTest, ViewDataFileOpensHtmlAsPlainText)
{
    const QString root = this->root();
    const QString opened = root + "/opened.txt";
    const QString recorder = root + "/record-open";
    ASSERT_TRUE(testfiles::writeBytes(recorder, "#!/bin/sh\necho \"$@\" >> '"
                                                    + opened.toUtf8() + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner
                                                    | QFile::ExeOwner));
    for (const auto& [kind, type] : {std::pair{"text", "text/plain"}, {"html", "text/html"}}) {
        const QByteArray name = QByteArray(kind) + "view.desktop";
        ASSERT_TRUE(testfiles::writeBytes(
            root + "/data/applications/" + QString::fromLatin1(name),
            "[Desktop Entry]\nType=Application\nName=" + QByteArray(kind) + " view\nExec="
                + recorder.toUtf8() + " " + kind + " %f\nMimeType=" + type + ";\n"));
        ASSERT_TRUE(PeerProcess::run("xdg-mime", {"default", QString::fromLatin1(name),
                                                  QString::fromLatin1(type)}));
    }
    const EnvironmentGuard visual("VISUAL", std::nullopt);
    const EnvironmentGuard editor("EDITOR", std::nullopt);
    // A queue that keeps its jobs without printing them.
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=224\r\n");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(sendJob("lp", "<html><body><img src=\"http://192.0.2.1/x.png\">hi</body></html>\n"));
    CSpoolexListCtrl* list = spoolex->MainFrame()->JobView()->List();
    ASSERT_TRUE(platform::pumpUntil([&] { return list->topLevelItemCount() == 1; }, kWaitMs));

    QTreeWidgetItem* row = list->topLevelItem(0);
    ASSERT_NO_FATAL_FAILURE(
        clickAt(list->viewport()->mapToGlobal(list->visualItemRect(row).center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->selectedItems().size() == 1; },
                                    kWaitMs));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("View", CSpoolexChildView::ID_VIEW_DATA_FILE));

    const QString dataFile = root + "/data/Orvane/Termora/lp/dfA001client.dfa";
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(opened).contains("text " + dataFile.toUtf8()); },
        kWaitMs))
        << testfiles::readBytes(opened).toStdString();
    EXPECT_FALSE(testfiles::readBytes(opened).contains("html "))
        << testfiles::readBytes(opened).toStdString();
}

// The status bar's indicator panes follow the lock keys pressed on the keyboard.
TEST_F(SpoolexWindowTest, StatusBarShowsTheLockKeys)
{
    ASSERT_NO_FATAL_FAILURE(start());
    CSpoolexMainFrame* frame = spoolex->MainFrame();
    EXPECT_NE(frame->findChild<QLabel*>(QStringLiteral("SCRL")), nullptr);
    // The virtual server's keyboard has no Scroll Lock indicator to try.
    for (const auto& [key, name] : {std::pair{"Caps_Lock", "CAPS"}, {"Num_Lock", "NUM"}}) {
        SCOPED_TRACE(key);
        auto* pane = frame->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(pane, nullptr);
        const bool wasOn = !pane->text().isEmpty();
        QString failure;
        ASSERT_TRUE(XdoTool::run({"key", key}, &failure)) << failure.toStdString();
        EXPECT_TRUE(platform::pumpUntil([&] { return pane->text().isEmpty() == wasOn; },
                                        kWaitMs));
        EXPECT_EQ(pane->text(), wasOn ? QString() : QString::fromLatin1(name));
        // The keyboard as it was.
        ASSERT_TRUE(XdoTool::run({"key", key}, &failure)) << failure.toStdString();
        EXPECT_TRUE(platform::pumpUntil([&] { return pane->text().isEmpty() != wasOn; },
                                        kWaitMs));
    }
}

// Closing the window while a job prints asks first. A job the end cuts short (the printer
// stalls on a pipe nobody reads) is marked in the log and the list, and started again it prints
// whole into the file.
TEST_F(SpoolexWindowTest, EndingWhileAJobPrintsAsksAndTheCutJobPrintsWholeAgain)
{
    const QString output = root() + "/out.txt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
    // A disk-file queue that appends to its file, without banner.
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=4290\r\n"
                  "PrinterFileName=" + output.toUtf8() + "\r\n");
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_TRUE(sendJob("lp", "the whole printout\n"));
    ASSERT_TRUE(platform::pumpUntil([&] { return spoolex->PrintingJobs().size() == 1; }, kWaitMs));
    bool ended = false;
    spoolex->MainFrame()->onClosed = [&] { ended = true; };
    {
        testsupport::ScriptedMessageBoxes boxes({platform::IDNO});
        ASSERT_NO_FATAL_FAILURE(chooseMenuItem("File", CSpoolexMainFrame::ID_APP_EXIT));
        ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 1; }, kWaitMs));
        EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("is printing")));
        EXPECT_FALSE(ended);
    }
    {
        testsupport::ScriptedMessageBoxes boxes({platform::IDYES});
        ASSERT_NO_FATAL_FAILURE(chooseMenuItem("File", CSpoolexMainFrame::ID_APP_EXIT));
        ASSERT_TRUE(platform::pumpUntil([&] { return ended; }, kWaitMs));
    }
    // The program ends; once it has marked the job, the pipe is read so its printer lets go.
    std::atomic<bool> drained{false};
    std::thread reader([&] {
        QElapsedTimer clock;
        clock.start();
        while (!logText().contains("stopped while printing") && clock.elapsed() < kWaitMs)
            std::this_thread::yield();
        const int fd = ::open(QFile::encodeName(output).constData(), O_RDONLY | O_NONBLOCK);
        char buffer[4096];
        while (fd >= 0 && clock.elapsed() < kWaitMs && ::read(fd, buffer, sizeof buffer) != 0) {
        }
        if (fd >= 0)
            ::close(fd);
        drained = true;
    });
    spoolex.reset();
    reader.join();
    EXPECT_TRUE(logText().contains("Queue lp job number 1 stopped while printing"))
        << logText().toStdString();

    // The next start shows the cut job; Print prints it whole into a plain file.
    ASSERT_TRUE(QFile::remove(output));
    ASSERT_NO_FATAL_FAILURE(start(true));
    CSpoolexListCtrl* list = spoolex->MainFrame()->JobView()->List();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_TRUE(row->text(CSpoolexListCtrl::Status).contains(QStringLiteral("stopped while printing")))
        << row->text(CSpoolexListCtrl::Status).toStdString();
    ASSERT_NO_FATAL_FAILURE(
        clickAt(list->viewport()->mapToGlobal(list->visualItemRect(row).center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->selectedItems().size() == 1; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("File", CSpoolexChildView::ID_FILE_PRINT));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(output).contains("the whole printout"); }, kWaitMs))
        << testfiles::readBytes(output).toStdString();
}

// A print into a new disk file that the program's end cuts short leaves no file that looks
// whole: the output gets its name only once the job has printed whole. Printed again after the
// next start, the job takes the name its first print would have had.
TEST_F(SpoolexWindowTest, ACutPrintLeavesNoFileAndItsReprintTakesTheName)
{
    const QString outputs = root() + "/out";
    ASSERT_TRUE(QDir().mkpath(outputs));
    // A queue that holds new jobs and prints them raw into a new file each, without banner.
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\n"
                  "Options=266786\r\nPrinterFileName=" + outputs.toUtf8() + "/out-$JOBNO.txt\r\n");
    // The printer thread reads a job's data a block at a time.
    constexpr qsizetype kBlock = 256 * 1024;
    QByteArray data(kBlock + 4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char('A' + i % 26);
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_TRUE(sendJob("lp", data));
    CSpoolexListCtrl* list = spoolex->MainFrame()->JobView()->List();
    ASSERT_TRUE(platform::pumpUntil([&] { return list->topLevelItemCount() == 1; }, kWaitMs));

    // The job's data comes slowly (a pipe in place of its spool file): it prints a block, and
    // more keeps coming until the program has ended.
    const QString dataFile = root() + "/data/Orvane/Termora/lp/dfA001client.dfa";
    ASSERT_TRUE(QFile::remove(dataFile));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dataFile).constData(), 0600), 0);
    std::atomic<bool> blockTaken{false};
    std::atomic<bool> programEnded{false};
    ::signal(SIGPIPE, SIG_IGN);
    std::thread feeder([&] {
        // Bounded throughout: a test that fails early leaves no thread waiting for a reader.
        QElapsedTimer clock;
        clock.start();
        const auto waitMore = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return clock.elapsed() < 3 * kWaitMs;
        };
        int fd = -1;
        while ((fd = ::open(QFile::encodeName(dataFile).constData(), O_WRONLY | O_NONBLOCK)) < 0
               && waitMore()) {
        }
        if (fd < 0)
            return;
        qsizetype written = 0;
        while (written < kBlock) {
            const ssize_t put =
                ::write(fd, data.constData() + written, std::size_t(kBlock - written));
            if (put > 0)
                written += put;
            else if ((put < 0 && errno != EAGAIN) || !waitMore())
                break;
        }
        blockTaken = written == kBlock;
        while (!programEnded && waitMore())
            (void)::write(fd, data.constData(), 4096);
        ::close(fd);
    });
    struct JoinFeeder
    {
        std::thread& thread;
        std::atomic<bool>& ended;
        ~JoinFeeder()
        {
            ended = true;
            if (thread.joinable())
                thread.join();
        }
    } joinFeeder{feeder, programEnded};
    QTreeWidgetItem* row = list->topLevelItem(0);
    ASSERT_NO_FATAL_FAILURE(
        clickAt(list->viewport()->mapToGlobal(list->visualItemRect(row).center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->selectedItems().size() == 1; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("File", CSpoolexChildView::ID_FILE_PRINT));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return blockTaken && spoolex->PrintingJobs().size() == 1; }, kWaitMs));

    bool ended = false;
    spoolex->MainFrame()->onClosed = [&] { ended = true; };
    {
        testsupport::ScriptedMessageBoxes boxes({platform::IDYES});
        ASSERT_NO_FATAL_FAILURE(chooseMenuItem("File", CSpoolexMainFrame::ID_APP_EXIT));
        ASSERT_TRUE(platform::pumpUntil([&] { return ended; }, kWaitMs));
    }
    spoolex.reset();
    programEnded = true;
    feeder.join();
    EXPECT_EQ(QDir(outputs).entryList(QDir::Files), QStringList())
        << "a cut print left a file that looks whole";

    // The data whole again; the next start prints the job into the name it was to have.
    ASSERT_TRUE(QFile::remove(dataFile));
    ASSERT_TRUE(testfiles::writeBytes(dataFile, data));
    ASSERT_NO_FATAL_FAILURE(start(true));
    list = spoolex->MainFrame()->JobView()->List();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    row = list->topLevelItem(0);
    ASSERT_NO_FATAL_FAILURE(
        clickAt(list->viewport()->mapToGlobal(list->visualItemRect(row).center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->selectedItems().size() == 1; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("File", CSpoolexChildView::ID_FILE_PRINT));
    const QString printed = outputs + "/out-001.txt";
    EXPECT_TRUE(platform::pumpUntil([&] { return testfiles::readBytes(printed) == data; },
                                    kWaitMs))
        << QDir(outputs).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_EQ(QDir(outputs).entryList(QDir::Files), QStringList{"out-001.txt"});
}

// Two whole jobs of one number in the spool (sent from two hosts): the program starts with both
// listed, the second under a free number; chosen together in the list and printed, each prints its
// own data into its own file, and nothing of either was removed at the start.
TEST_F(SpoolexWindowTest, TwoSpooledJobsOfOneNumberAreBothListedAndPrint)
{
    const QString outputs = root() + "/out";
    ASSERT_TRUE(QDir().mkpath(outputs));
    // A queue that prints raw into a new file per job, without banner.
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=266754\r\n"
                  "PrinterFileName=" + outputs.toUtf8() + "/out-$JOBNO.txt\r\n");
    const QString spool = root() + "/data/Orvane/Termora/lp/";
    ASSERT_TRUE(QDir().mkpath(spool));
    for (const QByteArray host : {"alpha", "beta"}) {
        ASSERT_TRUE(testfiles::writeBytes(spool + "dfA001" + host + ".dfa", "from " + host + "\n"));
        ASSERT_TRUE(testfiles::writeBytes(spool + "cfA001" + host + ".cfa",
                                          "H" + host + "\nPbob\nldfA001" + host + "\n"));
    }
    ASSERT_NO_FATAL_FAILURE(start(true));
    CSpoolexListCtrl* list = spoolex->MainFrame()->JobView()->List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QStringList numbers;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        numbers.append(list->topLevelItem(row)->text(CSpoolexListCtrl::Job));
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"1", "1001"}));
    EXPECT_TRUE(logText().contains(
        "Queue lp: Job cfA001beta.cfa has number 1, which another job has - loaded as job number "
        "1001"))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains("removed")) << logText().toStdString();

    QTreeWidgetItem* row = list->topLevelItem(0);
    ASSERT_NO_FATAL_FAILURE(
        clickAt(list->viewport()->mapToGlobal(list->visualItemRect(row).center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->selectedItems().size() == 1; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("Edit", CSpoolexChildView::ID_SELECT_ALL));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->selectedItems().size() == 2; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("File", CSpoolexChildView::ID_FILE_PRINT));
    const QString first = outputs + "/out-001.txt";
    const QString second = outputs + "/out-1001.txt";
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            return testfiles::readBytes(first) == "from alpha\n"
                   && testfiles::readBytes(second) == "from beta\n";
        },
        kWaitMs))
        << QDir(outputs).entryList(QDir::Files).join(u' ').toStdString();
}

// View > Refresh while clients are still sending lists nothing a connection holds: a whole job
// whose client has not closed, half a data file, the second of two jobs on one connection. Each
// job is listed once its client has finished, with its files; what the client did not finish
// leaves nothing. (A job placed in the spool by hand before each refresh shows that it ran.)
TEST_F(SpoolexWindowTest, RefreshWhileClientsSendListsOnlyWhatTheyFinished)
{
    // A queue that keeps its jobs without printing them.
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=224\r\n");
    ASSERT_NO_FATAL_FAILURE(start());
    const QString spool = root() + "/data/Orvane/Termora/lp/";
    CSpoolexListCtrl* list = spoolex->MainFrame()->JobView()->List();
    const auto listed = [&] {
        QStringList numbers;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            numbers.append(list->topLevelItem(row)->text(CSpoolexListCtrl::Job));
        numbers.sort();
        return numbers;
    };
    const auto job = [](const QByteArray& number) {
        const QByteArray data = "dfA" + number + "client";
        return fileSubcommand('\x02', "cfA" + number + "client",
                              "Hclient\nPbob\nl" + data + "\nNreport.txt\n")
               + fileSubcommand('\x03', data, "job " + number + "\n");
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
        int acks;
        QByteArray hand; // the job placed by hand before the refresh
        QStringList atRefresh;
        QStringList atClose;
    } cases[] = {
        {"a whole job its client has not closed", "\x02lp\n" + job("001"), 5, "901",
         {"901"}, {"1", "901"}},
        {"half a data file",
         "\x02lp\n" + job("002").left(job("002").indexOf("job 002") + 3), 4, "902",
         {"1", "901", "902"}, {"1", "901", "902"}},
        {"the second of two jobs on one connection", "\x02lp\n" + job("003") + job("004"), 9,
         "903", {"1", "3", "901", "902", "903"}, {"1", "3", "4", "901", "902", "903"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connectToServer();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendPumped(fd, c.bytes));
        EXPECT_EQ(readPumped(fd, c.acks), QByteArray(c.acks, '\0'));
        const QByteArray hand = "dfA" + c.hand + "hand";
        ASSERT_TRUE(testfiles::writeBytes(spool + QString::fromLatin1(hand) + ".dfa", "by hand\n"));
        ASSERT_TRUE(testfiles::writeBytes(spool + "cfA" + QString::fromLatin1(c.hand) + "hand.cfa",
                                          "Hclient\nPeve\nl" + hand + "\n"));
        ASSERT_NO_FATAL_FAILURE(chooseMenuItem("View", CSpoolexChildView::ID_REFRESH));
        EXPECT_TRUE(platform::pumpUntil(
            [&] { return listed().contains(QString::fromLatin1(c.hand)); }, kWaitMs));
        EXPECT_EQ(listed(), c.atRefresh);
        ::close(fd);
        EXPECT_TRUE(platform::pumpUntil([&] { return listed() == c.atClose; }, kWaitMs))
            << listed().join(u' ').toStdString();
    }
    // Every listed job has its files, and nothing else is left.
    EXPECT_EQ(QDir(spool).entryList(QDir::Files, QDir::Name),
              (QStringList{"cfA001client.cfa", "cfA003client.cfa", "cfA004client.cfa",
                           "cfA901hand.cfa", "cfA902hand.cfa", "cfA903hand.cfa",
                           "dfA001client.dfa", "dfA003client.dfa", "dfA004client.dfa",
                           "dfA901hand.dfa", "dfA902hand.dfa", "dfA903hand.dfa"}));
    for (const char* number : {"001", "003", "004"})
        EXPECT_EQ(testfiles::readBytes(spool + "dfA" + number + "client.dfa"),
                  "job " + QByteArray(number) + "\n");
    EXPECT_FALSE(logText().contains("rejected")) << logText().toStdString();
}

// Two queues each with a job 1: the one that prints at once prints and goes, and its row with
// it; the held one's row stays, "Held", without a refresh. Sorted by Status (a click on the
// heading), a job whose print fails, printed from the bottom row, pauses and its row moves to the
// top, where the sort puts it. (The jobs come from a sender of fixed job numbers: the real
// clients number their jobs themselves.)
TEST_F(SpoolexWindowTest, EachRowFollowsItsOwnJob)
{
    const QString outputs = root() + "/out";
    ASSERT_TRUE(QDir().mkpath(outputs));
    // "now" prints raw into a new file per job and deletes the job; "held" holds its jobs and
    // prints into a folder that is not there.
    writeSettings("[Spoolex\\Queues]\r\nNames=held:now\r\n"
                  "[Spoolex\\Queues\\now]\r\nOptions=266754\r\nPrinterFileName=" + outputs.toUtf8()
                  + "/now-$JOBNO.txt\r\n[Spoolex\\Queues\\held]\r\nOptions=266786\r\n"
                    "PrinterFileName=" + root().toUtf8() + "/missing/held-$JOBNO.txt\r\n");
    ASSERT_NO_FATAL_FAILURE(start(true));
    CSpoolexListCtrl* list = spoolex->MainFrame()->JobView()->List();
    const auto rows = [&] {
        QStringList texts;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            texts.append(item->text(CSpoolexListCtrl::Printer) + u' '
                         + item->text(CSpoolexListCtrl::Job) + u' '
                         + item->text(CSpoolexListCtrl::Status));
        }
        return texts;
    };
    ASSERT_TRUE(sendJob("held", "held page\n"));
    ASSERT_TRUE(sendJob("now", "printed page\n"));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(outputs + "/now-001.txt") == "printed page\n"; },
        kWaitMs))
        << logText().toStdString();
    EXPECT_TRUE(platform::pumpUntil([&] { return rows() == QStringList{"held 1 Held"}; }, kWaitMs))
        << rows().join(u", ").toStdString();

    ASSERT_TRUE(sendJob("held", "second\n"));
    ASSERT_TRUE(sendJob("held", "third\n"));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->topLevelItemCount() == 3; }, kWaitMs));
    QHeaderView* header = list->header();
    const QPoint heading(header->sectionViewportPosition(CSpoolexListCtrl::Status)
                             + header->sectionSize(CSpoolexListCtrl::Status) / 2,
                         header->height() / 2);
    ASSERT_NO_FATAL_FAILURE(clickAt(header->viewport()->mapToGlobal(heading)));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->SortColumn() == CSpoolexListCtrl::Status; },
                                    kWaitMs));
    EXPECT_EQ(rows(), (QStringList{"held 1 Held", "held 1001 Held", "held 2001 Held"}));
    QTreeWidgetItem* last = list->topLevelItem(2);
    ASSERT_NO_FATAL_FAILURE(
        clickAt(list->viewport()->mapToGlobal(list->visualItemRect(last).center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->selectedItems().size() == 1; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("File", CSpoolexChildView::ID_FILE_PRINT));
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            return rows() == QStringList{"held 2001 Paused", "held 1 Held", "held 1001 Held"};
        },
        kWaitMs))
        << rows().join(u", ").toStdString() << "\n" << logText().toStdString();
    EXPECT_TRUE(logText().contains("Queue held job number 2001 failed: ")) << logText().toStdString();
}

} // namespace
