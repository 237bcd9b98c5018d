// Spoolex's window on the virtual display, in settings and data folders of its own: a job sent
// over LPD, chosen in the job list and viewed through the View menu with the pointer.
#include "platform/MessagePump.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexChildView.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/CSpoolexListCtrl.h"
#include "spoolex/ui/CSpoolexMainFrame.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kWindowWaitMs = 20000;

void clickAt(const QPoint& at)
{
    QString failure;
    ASSERT_TRUE(XdoTool::run({"mousemove", QString::number(at.x()), QString::number(at.y()),
                              "click", "1"},
                             &failure))
        << failure.toStdString();
}

class SpoolexWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"config/Orvane", "system", "data/applications", "home", "run"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(m_root.path() + "/run", QFile::ReadOwner
                                                                      | QFile::WriteOwner
                                                                      | QFile::ExeOwner));
        for (const auto& [variable, folder] :
             {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_CONFIG_DIRS", "system"},
              {"XDG_DATA_HOME", "data"}, {"XDG_RUNTIME_DIR", "run"}, {"HOME", "home"}})
            m_environment.push_back(
                std::make_unique<EnvironmentGuard>(variable, m_root.path() + u'/' + folder));
        m_port = peers::freePort();
        InstallSpoolexStringTables();
    }

    void TearDown() override { spoolex.reset(); }

    // The program's settings file as it starts: its port, and the lines given.
    void writeSettings(const QByteArray& lines)
    {
        ASSERT_TRUE(testfiles::writeBytes(m_root.path() + "/config/Orvane/Termora.ini",
                                          "[Spoolex\\Settings]\r\nPort="
                                              + QByteArray::number(m_port) + "\r\n" + lines));
    }

    void start()
    {
        spoolex = std::make_unique<CSpoolexDesktopApp>();
        ASSERT_TRUE(spoolex->InitInstance(false));
        CSpoolexMainFrame* frame = spoolex->MainFrame();
        frame->show();
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); },
            kWindowWaitMs));
    }

    // One job of bob sent over LPD to the queue, while the window runs here; true when every
    // step was acknowledged and the server has seen the close.
    bool sendJob(const QByteArray& queue, const QByteArray& data)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return false;
        }
        const QByteArray control = "Hclient\nPbob\nJpage\nldfA001client\nNpage.html\n";
        const QByteArray job = "\x02" + queue + "\n\x02" + QByteArray::number(control.size())
                               + " cfA001client\n" + control + '\0' + "\x03"
                               + QByteArray::number(data.size()) + " dfA001client\n" + data + '\0';
        const bool sent =
            ::send(fd, job.constData(), std::size_t(job.size()), MSG_NOSIGNAL) == job.size();
        QByteArray answers;
        platform::pumpUntil(
            [&] {
                char buffer[16];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    answers.append(buffer, got);
                return answers.size() >= 5 || got == 0;
            },
            kWindowWaitMs);
        ::close(fd);
        return sent && answers == QByteArray(5, '\0');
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
        ASSERT_TRUE(platform::pumpUntil([&] { return menu->isVisible(); }, kWindowWaitMs));
        QAction* item = frame->Action(id);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        ASSERT_NO_FATAL_FAILURE(clickAt(menu->mapToGlobal(menu->actionGeometry(item).center())));
    }

    QTemporaryDir m_root;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    unsigned m_port = 0;
    std::unique_ptr<CSpoolexDesktopApp> spoolex;
};

// View Data File of a job whose data is HTML opens it as plain text: with the user's $VISUAL and
// $EDITOR unset, the desktop's application for text/plain gets the spool file, never the one for
// HTML, which a look at the content would choose.
TEST_F(SpoolexWindowTest, ViewDataFileOpensHtmlAsPlainText)
{
    const QString root = m_root.path();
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
    ASSERT_TRUE(platform::pumpUntil([&] { return list->topLevelItemCount() == 1; }, kWindowWaitMs));

    QTreeWidgetItem* row = list->topLevelItem(0);
    ASSERT_NO_FATAL_FAILURE(
        clickAt(list->viewport()->mapToGlobal(list->visualItemRect(row).center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return list->selectedItems().size() == 1; },
                                    kWindowWaitMs));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("View", CSpoolexChildView::ID_VIEW_DATA_FILE));

    const QString dataFile = root + "/data/Orvane/Termora/lp/dfA001client.dfa";
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(opened).contains("text " + dataFile.toUtf8()); },
        kWindowWaitMs))
        << testfiles::readBytes(opened).toStdString();
    EXPECT_FALSE(testfiles::readBytes(opened).contains("html "))
        << testfiles::readBytes(opened).toStdString();
}

// The status bar's indicator panes follow the lock keys pressed on the keyboard.
TEST_F(SpoolexWindowTest, StatusBarShowsTheLockKeys)
{
    writeSettings(QByteArray());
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
                                        kWindowWaitMs));
        EXPECT_EQ(pane->text(), wasOn ? QString() : QString::fromLatin1(name));
        // The keyboard as it was.
        ASSERT_TRUE(XdoTool::run({"key", key}, &failure)) << failure.toStdString();
        EXPECT_TRUE(platform::pumpUntil([&] { return pane->text().isEmpty() != wasOn; },
                                        kWindowWaitMs));
    }
}

} // namespace
