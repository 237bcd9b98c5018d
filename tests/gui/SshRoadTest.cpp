// A person's road to an SSH host with the keys most people hold, on a virtual X server: Termora's
// main frame as a user starts it, Host > Connect with the pointer, the host and port typed and SSH
// chosen in the Connect dialog, the pass phrase of an RSA key file (PEM) typed into the login
// dialog, the host's RSA key trusted, the shell's prompt, and `exit` typed to end it. The road of a
// user who wants a larger terminal: Setup > Sessions, a custom size on the VT220 profile's Terminal
// page, the shell's terminal type and size; then a command whose megabyte of output the host's
// close follows at once, all of it on the screen when the session asks whether to connect again
// (without a window manager and under openbox). The server is OpenSSH's with its default
// algorithms (SHA-1 "ssh-rsa" refused) and an RSA host key only.
// And the road of a person whose SSH session does not come about, with and without a window
// manager: a wrong port where a Telnet login prompt answers (the password typed meanwhile is not
// sent, and the session ends with what came instead), and a server that will not take the
// password until it is changed.
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "platform/QtMessageBox.h"
#include "common/ControlId.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/dialogs/CTermoraEditSessionDialog.h"
#include "termora/dialogs/CTermoraTerminalDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/MessageBoxReader.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/ShownOnServer.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/GreetingHost.h"
#include "tests/peers/ScriptedSshServer.h"
#include "tests/peers/SshTestAccount.h"
#include "tests/peers/SshTestServer.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using ConnectIds = CTermoraConnectDialog::Control;
using LoginIds = CSSHLoginDialog::Control;
using SettingsIds = CTermoraEditSessionDialog::Control;
using TerminalIds = CTermoraTerminalDialog::Control;

namespace ssh_road {

constexpr std::uint32_t kWindowWaitMs = RoadPerson::kWindowWaitMs;

class SshRoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (!SshTestServer::installed())
            GTEST_FAIL() << "OpenSSH's server (package openssh-server) is not installed";
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare());
        TermoraSandbox::NoConnectDialogAtStart();
    }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_termora.Restore();
    }

    // The server (an RSA host key only) for the test's user, and the program with its main
    // window shown.
    void startServerAndProgram(QString& user)
    {
        QString error;
        user = m_account.loginUser(false, error);
        ASSERT_FALSE(user.isEmpty()) << error.toStdString();
        ASSERT_TRUE(m_server.start(user, error, QStringLiteral("rsa"))) << error.toStdString();
        ASSERT_NO_FATAL_FAILURE(m_termora.Start({}));
        // Shown on the X server (a window manager maps it some time after Qt shows it).
        ASSERT_TRUE(ShowOnServer(*m_termora.frame, kWindowWaitMs));
    }

    // A command of the main menu chosen with the pointer.
    void chooseFromMenu(int position, std::uint32_t command)
    {
        RoadPerson::ChooseFromMenu(*m_termora.frame, position, command);
    }
    void chooseHostConnect() { chooseFromMenu(menuid::kHost, menuid::Connect); }

    // The person's session, whose Security page names the RSA key file for SSH logins: a Telnet
    // session until now, or (with sshopt::MethodV2) an SSH session.
    std::shared_ptr<CTermoraSessionProfile> addBuildHost(const QString& user,
                                                         std::uint32_t method = 0)
    {
        CTermoraPersistentData& store = *m_termora.app->GetPersistentData();
        auto profile = newBuildHost();
        profile->Host = QStringLiteral("localhost:23");
        profile->SSHOptions = method | sshopt::AuthPublicKey;
        profile->SSHUserName = user;
        profile->SSHPrivateKeyFile = m_server.clientKeyFile(SshTestServer::ClientKey::RsaPem);
        store.AddSessionProfile(profile, false);
        return profile;
    }

    // The server's address and port typed over those the Connect dialog shows.
    void typeServerAddress(QDialog& dialog)
    {
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::Retype(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host)),
                               QStringLiteral("127.0.0.1")));
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::Retype(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Port)),
                               QString::number(m_server.port())));
    }

    // The Connect dialog on "Build Host": the server's address and port typed over the profile's,
    // SSH chosen, Enter.
    void connectToServer(QDialog& dialog)
    {
        auto* session = dialog.findChild<QComboBox*>(ControlName(ConnectIds::Session));
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->currentText(), QStringLiteral("Build Host"));
        ASSERT_NO_FATAL_FAILURE(typeServerAddress(dialog));
        auto* ssh = dialog.findChild<QAbstractButton*>(ControlName(ConnectIds::Ssh));
        ASSERT_NE(ssh, nullptr);
        // On its circle: the row is wider than what a click can hit.
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::ClickAt(ssh->mapToGlobal(QPoint(8, ssh->height() / 2))));
        ASSERT_TRUE(platform::pumpUntil([&] { return ssh->isChecked(); }, kWindowWaitMs));
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::ClickOn(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host))));
        ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    }

    // The login dialog: the key file's pass phrase typed, Enter.
    void typePassPhrase(QDialog& dialog)
    {
        auto* label = dialog.findChild<QLabel*>(ControlName(LoginIds::SecondLabel));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Private key file passphrase:"));
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::Retype(dialog.findChild<QLineEdit*>(ControlName(LoginIds::SecondBox)),
                               QString::fromLatin1(SshTestServer::kPassphrase)));
        ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    }

    // Setup > Sessions on "Build Host": the Terminal page, Custom, 40 rows and 120 columns, OK.
    void chooseCustomSize(QDialog& dialog)
    {
        auto* session = dialog.findChild<QComboBox*>(ControlName(SettingsIds::Sessions));
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->currentText(), QStringLiteral("Build Host"));
        auto* pages = dialog.findChild<QListWidget*>(ControlName(SettingsIds::Pages));
        ASSERT_NE(pages, nullptr);
        const QList<QListWidgetItem*> terminal = pages->findItems(QStringLiteral("Terminal"),
                                                                  Qt::MatchExactly);
        ASSERT_EQ(terminal.size(), 1);
        ASSERT_NO_FATAL_FAILURE(RoadPerson::ClickAt(pages->viewport()->mapToGlobal(
            pages->visualItemRect(terminal[0]).center())));
        auto* custom = dialog.findChild<QAbstractButton*>(ControlName(TerminalIds::CustomSize));
        ASSERT_NE(custom, nullptr);
        ASSERT_TRUE(platform::pumpUntil([&] { return custom->isVisible(); }, kWindowWaitMs))
            << "the Terminal page is not shown";
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::ClickAt(custom->mapToGlobal(QPoint(8, custom->height() / 2))));
        ASSERT_TRUE(platform::pumpUntil([&] { return custom->isChecked(); }, kWindowWaitMs));
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::Retype(dialog.findChild<QLineEdit*>(ControlName(TerminalIds::Rows)),
                               QStringLiteral("40")));
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::Retype(dialog.findChild<QLineEdit*>(ControlName(TerminalIds::Columns)),
                               QStringLiteral("120")));
        ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    }

    // Termora as a user starts it, and the person's session "Build Host" (VT220), for the caller
    // to make an SSH session of and add to the settings.
    void startWithBuildHost(std::shared_ptr<CTermoraSessionProfile>& profile)
    {
        ASSERT_NO_FATAL_FAILURE(m_termora.Start({}));
        // Shown on the X server (a window manager maps it some time after Qt shows it).
        ASSERT_TRUE(ShowOnServer(*m_termora.frame, kWindowWaitMs));
        profile = newBuildHost();
    }
    // The person's session "Build Host" (VT220), not in the settings yet.
    std::shared_ptr<CTermoraSessionProfile> newBuildHost() const
    {
        CTermoraPersistentData& store = *m_termora.app->GetPersistentData();
        auto profile = std::make_shared<CTermoraSessionProfile>(store);
        profile->SetName(store, QStringLiteral("Build Host"));
        profile->SetTerminalType(store, kFamilyVt220, 24, 80);
        return profile;
    }

    CTermoraSession* activeSession() const
    {
        return m_termora.frame ? m_termora.frame->GetActiveSession() : nullptr;
    }
    // The shell's prompt stands left of the cursor.
    bool promptShown() const
    {
        const CTermoraSession* session = activeSession();
        if (!session || !session->SshActive() || session->Columns() <= 0)
            return false;
        const int row = session->CursorAddress() / session->Columns();
        return session->ScreenRowText(row)
            .left(session->CursorAddress() % session->Columns())
            .trimmed()
            .endsWith(u'$');
    }

    // The screen's rows, blanks at their ends removed.
    QStringList screenRows() const
    {
        QStringList rows;
        if (const CTermoraSession* session = activeSession())
            for (int row = 0; row < session->Rows(); ++row)
                rows.append(session->ScreenRowText(row).trimmed());
        return rows;
    }

    SshTestAccount m_account;
    SshTestServer m_server;
    // Last: the program ends before its host and its folders go.
    TermoraSandbox m_termora;
};

TEST_F(SshRoadTest, AnRsaKeyFileWithItsPassPhraseLogsInThroughTheConnectDialog)
{
    QString user;
    ASSERT_NO_FATAL_FAILURE(startServerAndProgram(user));
    CMainFrame& frame = *m_termora.frame;
    addBuildHost(user);

    testsupport::ScriptedMessageBoxes boxes {platform::IDYES}; // trust and remember the host key
    bool connectShown = false;
    bool loginShown = false;
    RoadPerson::PlayDialogs([&](QDialog& dialog) {
        if (dialog.objectName() == ControlName(ConnectIds::Dialog)) {
            connectShown = true;
            ASSERT_NO_FATAL_FAILURE(connectToServer(dialog));
        } else if (dialog.objectName() == ControlName(LoginIds::Dialog)) {
            loginShown = true;
            ASSERT_NO_FATAL_FAILURE(typePassPhrase(dialog));
        } else {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
    ASSERT_NO_FATAL_FAILURE(chooseHostConnect());
    ASSERT_TRUE(platform::pumpUntil([&] { return promptShown(); }, kHostWaitMs))
        << "connect dialog " << connectShown << ", login dialog " << loginShown << "\n"
        << m_server.describe().toStdString();
    CTermoraSession& session = *activeSession();
    EXPECT_EQ(session.GetName(), QStringLiteral("Build Host"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(
        QStringLiteral("The servers RSA key fingerprint is: SHA256:")))
        << boxes.requests()[0].text.toStdString();
    EXPECT_TRUE(m_server.log().contains("Accepted publickey for " + user.toUtf8()))
        << m_server.log().toStdString();

    // `exit` typed into the session ends the shell, and the session with it.
    ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(frame));
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("exit")));
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    EXPECT_TRUE(platform::pumpUntil([&] { return !frame.IsSessionOpen(&session); }, kHostWaitMs));
    EXPECT_TRUE(m_server.waitForLog("Received disconnect from 127.0.0.1 port "))
        << m_server.log().toStdString();
}

// Counts the key releases the program's windows get: once the release of the last key typed has
// come, every key typed before it has reached the session.
class KeyReleaseCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && watched->isWindowType())
            ++count;
        return false;
    }
};

enum class Manager { None, Openbox };

// The roads below, on a bare X server and under openbox.
class SshDesktopRoadTest : public SshRoadTest, public ::testing::WithParamInterface<Manager>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Manager::Openbox) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_openbox.start()) << m_openbox.describe().toStdString();
            RoadPerson::SetWindowManager(true);
        }
        SshRoadTest::SetUp();
    }

    void TearDown() override
    {
        SshRoadTest::TearDown();
        m_openbox.stop();
        RoadPerson::SetWindowManager(false);
    }

    OpenboxWindowManager m_openbox;
};

class SshRefusedRoadTest : public SshDesktopRoadTest
{};

TEST_P(SshRefusedRoadTest, AnSshSessionThatCannotBeMadeEndsWithWhatCameInstead)
{
    enum HostKind { TelnetLoginPrompt, PasswordExpired };
    struct Case
    {
        const char* what;
        HostKind host;
        QString message; // %1: the port
        bool typedDuringTheWait;
    };
    const Case cases[] = {
        {"a Telnet host on the port", TelnetLoginPrompt,
         "Host 127.0.0.1 port %1 answered with something other than SSH: \"login:\". The "
         "connection is closed.",
         true},
        {"an expired password", PasswordExpired,
         "SSH connection failed due to error (error code is 116): the password has expired and "
         "must be changed on the host",
         false},
    };
    // The person's SSH session, a password login that gives the host a few seconds.
    std::shared_ptr<CTermoraSessionProfile> profile;
    ASSERT_NO_FATAL_FAILURE(startWithBuildHost(profile));
    CMainFrame& frame = *m_termora.frame;
    profile->Host = QStringLiteral("127.0.0.1:22");
    profile->SSHOptions = sshopt::MethodV2 | sshopt::AuthPassword;
    profile->SSHUserName = QStringLiteral("builder");
    profile->ConnectTimeout = 6;
    m_termora.app->GetPersistentData()->AddSessionProfile(profile, false);
    KeyReleaseCounter keys;
    qApp->installEventFilter(&keys);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<GreetingHost> telnetHost;
        std::optional<ScriptedSshServer> sshServer;
        if (c.host == TelnetLoginPrompt)
            telnetHost.emplace("login: ");
        else
            sshServer.emplace(ScriptedSshServer::PasswordAnswer::ChangeRequest);
        const unsigned port = telnetHost ? telnetHost->port() : sshServer->port();
        ASSERT_NE(port, 0u);
        // The host key is taken without being remembered; the rest are the program's messages.
        testsupport::ScriptedMessageBoxes boxes {platform::IDNO};
        RoadPerson::PlayDialogs([&](QDialog& dialog) {
            if (dialog.objectName() == ControlName(ConnectIds::Dialog)) {
                ASSERT_NO_FATAL_FAILURE(
                    RoadPerson::Retype(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Port)),
                                       QString::number(port)));
                ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
            } else if (dialog.objectName() == ControlName(LoginIds::Dialog)) {
                ASSERT_NO_FATAL_FAILURE(RoadPerson::Retype(
                    dialog.findChild<QLineEdit*>(ControlName(LoginIds::SecondBox)),
                    QStringLiteral("my password")));
                ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
            } else {
                ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
                dialog.reject();
            }
        });
        ASSERT_NO_FATAL_FAILURE(chooseHostConnect());
        ASSERT_TRUE(platform::pumpUntil([&] { return activeSession() != nullptr; }, kHostWaitMs));
        CTermoraSession* session = activeSession();
        if (c.typedDuringTheWait) {
            ASSERT_TRUE(platform::pumpUntil(
                [&] { return frame.IsSessionOpen(session) && session->WaitingForSshBanner(); },
                kHostWaitMs));
            // The person types on while nothing seems to happen.
            ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(frame));
            const int before = keys.count;
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("secret")));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
            ASSERT_TRUE(platform::pumpUntil([&] { return keys.count >= before + 7; },
                                            kWindowWaitMs));
            ASSERT_TRUE(frame.IsSessionOpen(session) && session->WaitingForSshBanner())
                << "the keys came after the wait";
        }
        ASSERT_TRUE(platform::pumpUntil([&] { return !frame.IsSessionOpen(session); },
                                        kHostWaitMs));
        const QString expected = c.message.contains(u"%1") ? c.message.arg(port) : c.message;
        const auto requests = boxes.requests();
        QStringList texts;
        for (const auto& request : requests)
            texts.append(request.text);
        EXPECT_TRUE(texts.contains(expected)) << texts.join(u'\n').toStdString();
        // A login the host refused leaves the choice: No (the default) closes the session.
        if (sshServer) {
            EXPECT_TRUE(texts.last().endsWith(QStringLiteral("Reconnect?")))
                << texts.last().toStdString();
        }
        if (telnetHost) {
            EXPECT_EQ(telnetHost->heard(), 0u) << "the host received bytes of the session";
        } else {
            EXPECT_TRUE(sshServer->passwordHeard());
        }
        platform::setModalDialogHandler(nullptr);
    }
    qApp->removeEventFilter(&keys);
}

INSTANTIATE_TEST_SUITE_P(Desktop, SshRefusedRoadTest,
                         ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? std::string("UnderOpenbox")
                                                                   : std::string("BareXServer");
                         });

class SshTerminalRoadTest : public SshDesktopRoadTest
{};

// The message boxes the road meets, answered for the person: the host key trusted, no second
// connection after the host's close; what the screen showed when that question came.
class CloseQuestion
{
public:
    explicit CloseQuestion(std::function<QStringList()> screen) : m_screen(std::move(screen))
    {
        m_previous = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& box) {
            if (box.text.startsWith(QStringLiteral("The servers ")))
                return int(platform::IDYES);
            asked.push_back(box.text);
            shown = m_screen();
            return int(platform::IDNO);
        });
    }
    ~CloseQuestion() { platform::setMessageBoxHandler(m_previous); }

    std::vector<QString> asked;
    QStringList shown;

private:
    std::function<QStringList()> m_screen;
    platform::MessageBoxHandler m_previous;
};

TEST_P(SshTerminalRoadTest, ACustomSizeTerminalAndTheLastOutputBeforeTheHostCloses)
{
    QString user;
    ASSERT_NO_FATAL_FAILURE(startServerAndProgram(user));
    CMainFrame& frame = *m_termora.frame;
    addBuildHost(user, sshopt::MethodV2);
    CTermoraPersistentData& store = *m_termora.app->GetPersistentData();
    store.configuration.preferences |= ProgramConfiguration::kWarnWhenHostCloses;

    CloseQuestion boxes([this] { return screenRows(); });
    bool settingsShown = false;
    RoadPerson::PlayDialogs([&](QDialog& dialog) {
        if (dialog.objectName() == ControlName(SettingsIds::Dialog)) {
            settingsShown = true;
            ASSERT_NO_FATAL_FAILURE(chooseCustomSize(dialog));
        } else if (dialog.objectName() == ControlName(ConnectIds::Dialog)) {
            ASSERT_NO_FATAL_FAILURE(connectToServer(dialog));
        } else if (dialog.objectName() == ControlName(LoginIds::Dialog)) {
            ASSERT_NO_FATAL_FAILURE(typePassPhrase(dialog));
        } else {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(menuid::kSetup, menuid::Sessions));
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            const auto stored = store.FindSessionProfile(QStringLiteral("Build Host"));
            return stored && stored->Rows == 40 && stored->Columns == 120;
        },
        kWindowWaitMs))
        << "settings dialog shown " << settingsShown;
    // The name a Telnet host is offered first, which no Unix terminal database knows.
    EXPECT_EQ(store.FindSessionProfile(QStringLiteral("Build Host"))->TelnetTerminalType,
              QStringLiteral("DEC-VT220"));

    ASSERT_NO_FATAL_FAILURE(chooseHostConnect());
    ASSERT_TRUE(platform::pumpUntil([&] { return promptShown(); }, kHostWaitMs))
        << m_server.describe().toStdString();
    CTermoraSession& session = *activeSession();
    EXPECT_EQ(session.Rows(), 40);
    EXPECT_EQ(session.Columns(), 120);

    // The shell's terminal: its type and size as the host's programs see them.
    ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(frame));
    ASSERT_NO_FATAL_FAILURE(
        RoadPerson::Type(QStringLiteral("echo TERM=$TERM; stty size; tput cols")));
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            const QStringList rows = screenRows();
            return rows.contains(QStringLiteral("TERM=vt220"))
                && rows.contains(QStringLiteral("40 120")) && rows.contains(QStringLiteral("120"));
        },
        kHostWaitMs))
        << screenRows().join(u'\n').toStdString();

    // A megabyte of output with the host's close right behind it.
    ASSERT_NO_FATAL_FAILURE(
        RoadPerson::Type(QStringLiteral("exec sh -c 'seq 1 150000; echo last-line-$((6*7))'")));
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    const auto lastRow = [this] {
        const QStringList rows = screenRows();
        for (qsizetype row = rows.size() - 1; row >= 0; --row)
            if (!rows[row].isEmpty())
                return rows[row];
        return QString();
    };
    // As long as the machine's load makes it: the wait gives up once the screen stands still.
    bool closed = false;
    for (QString seen = lastRow(); !closed;) {
        closed = platform::pumpUntil([&] { return !frame.IsSessionOpen(&session); }, kHostWaitMs);
        if (!closed && lastRow() == seen)
            break;
        seen = lastRow();
    }
    EXPECT_TRUE(closed) << lastRow().toStdString();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_TRUE(boxes.asked[0].endsWith(QStringLiteral("Reconnect?")))
        << boxes.asked[0].toStdString();
    ASSERT_FALSE(boxes.shown.isEmpty());
    const qsizetype last = boxes.shown.lastIndexOf(QStringLiteral("last-line-42"));
    ASSERT_GT(last, 0) << boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(boxes.shown[last - 1], QStringLiteral("150000"));
    for (qsizetype row = last + 1; row < boxes.shown.size(); ++row)
        EXPECT_TRUE(boxes.shown[row].isEmpty()) << boxes.shown[row].toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SshTerminalRoadTest,
                         ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? std::string("Openbox")
                                                                   : std::string("NoWindowManager");
                         });

class SshHostKeyRoadTest : public SshDesktopRoadTest
{};

// The host key question as the program shows it, answered with Return: the first time a host is
// met Return trusts its key (Yes, saved in known_hosts) and the session logs in; once the host's
// key has changed since then, Return is Cancel: known_hosts stays byte for byte as it was and the
// session ends unconnected.
TEST_P(SshHostKeyRoadTest, ReturnTrustsAFirstKeyAndRefusesAChangedOne)
{
    struct Case
    {
        const char* what;
        bool newHostKey; // the server starts again with another key first
        QString asked;   // how the question begins
        bool connects;
    };
    const Case cases[] = {
        {"first time", false, QStringLiteral("The servers ED25519 key fingerprint is: SHA256:"),
         true},
        {"changed", true,
         QStringLiteral("WARNING: The servers key does not match the saved key!!!\n"), false},
    };
    QString error;
    const QString user = m_account.loginUser(false, error);
    ASSERT_FALSE(user.isEmpty()) << error.toStdString();
    ASSERT_TRUE(m_server.start(user, error)) << error.toStdString();
    std::shared_ptr<CTermoraSessionProfile> profile;
    ASSERT_NO_FATAL_FAILURE(startWithBuildHost(profile));
    CMainFrame& frame = *m_termora.frame;
    CTermoraPersistentData& store = *m_termora.app->GetPersistentData();
    profile->Host = QStringLiteral("127.0.0.1:%1").arg(m_server.port());
    profile->SSHOptions = sshopt::MethodV2 | sshopt::AuthPublicKey;
    profile->SSHUserName = user;
    profile->SSHPrivateKeyFile = m_server.clientKeyFile(SshTestServer::ClientKey::RsaOpenSsh);
    store.AddSessionProfile(profile, false);
    store.configuration.sessionName = profile->Name;
    const QString knownHostsFile = QDir(store.DataFolder()).filePath(QStringLiteral("known_hosts"));
    const auto knownHosts = [&] {
        QFile file(knownHostsFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Host > Connect on "Build Host": the server's address, Return.
    RoadPerson::PlayDialogs([&](QDialog& dialog) {
        if (dialog.objectName() == ControlName(ConnectIds::Dialog)) {
            ASSERT_NO_FATAL_FAILURE(typeServerAddress(dialog));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
        } else {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
    // The program's own boxes, on the X server.
    struct ProgramBoxes
    {
        platform::MessageBoxHandler scripted =
            platform::setMessageBoxHandler(platform::qtMessageBox);
        ~ProgramBoxes() { platform::setMessageBoxHandler(std::move(scripted)); }
    } programBoxes;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.newHostKey) {
            ASSERT_TRUE(m_server.start(user, error)) << error.toStdString();
        }
        QFile hostKey(m_server.hostPublicKeyFile());
        ASSERT_TRUE(hostKey.open(QIODevice::ReadOnly));
        const QByteArray hostKeyData = hostKey.readAll().split(' ').value(1);
        ASSERT_FALSE(hostKeyData.isEmpty());
        const QByteArray before = knownHosts();

        MessageBoxReader person;
        ASSERT_NO_FATAL_FAILURE(chooseHostConnect());
        ASSERT_TRUE(platform::pumpUntil([&] { return activeSession() != nullptr; }, kHostWaitMs));
        CTermoraSession* session = activeSession();
        if (c.connects) {
            ASSERT_TRUE(platform::pumpUntil([&] { return promptShown(); }, kHostWaitMs))
                << person.Texts().join(u'\n').toStdString() << person.Failure().toStdString()
                << m_server.describe().toStdString();
            EXPECT_TRUE(knownHosts().contains(
                QStringLiteral("[127.0.0.1]:%1 ").arg(m_server.port()).toUtf8() + "ssh-ed25519 "
                + hostKeyData))
                << knownHosts().toStdString();
            // `exit` ends the shell and the session.
            ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(frame));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("exit")));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
        }
        ASSERT_TRUE(platform::pumpUntil([&] { return !frame.IsSessionOpen(session); },
                                        kHostWaitMs))
            << person.Texts().join(u'\n').toStdString() << person.Failure().toStdString();
        ASSERT_FALSE(person.Texts().isEmpty()) << person.Failure().toStdString();
        EXPECT_TRUE(person.Texts().first().startsWith(c.asked))
            << person.Texts().first().toStdString();
        if (!c.connects) {
            EXPECT_EQ(knownHosts(), before);
            EXPECT_FALSE(knownHosts().contains(hostKeyData));
            EXPECT_FALSE(m_server.log().contains("Accepted publickey"))
                << m_server.log().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SshHostKeyRoadTest,
                         ::testing::Values(Manager::None, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Openbox ? std::string("Openbox")
                                                                   : std::string("NoWindowManager");
                         });

// The person's SSH session has connected to its own host once and saved that host's key. Host >
// Connect with it shown, a new name and another host typed: the first connection to that host asks
// the first-time question (not the warning that the key changed), and Yes saves the new host's key
// in the new profile only.
TEST_F(SshRoadTest, ANewSessionForAnotherHostAsksTheFirstTimeQuestion)
{
    QString error;
    const QString user = m_account.loginUser(false, error);
    ASSERT_FALSE(user.isEmpty()) << error.toStdString();
    ASSERT_TRUE(m_server.start(user, error)) << error.toStdString();
    const QString fingerprint = m_server.hostFingerprint(error);
    ASSERT_FALSE(fingerprint.isEmpty()) << error.toStdString();

    std::shared_ptr<CTermoraSessionProfile> profile;
    ASSERT_NO_FATAL_FAILURE(startWithBuildHost(profile));
    CTermoraPersistentData& store = *m_termora.app->GetPersistentData();
    const QString buildHostKey =
        QStringLiteral("ED25519:5D41402ABC4B2A76B9719D911017C5925D41402ABC4B2A76B9719D911017C592");
    profile->Host = QStringLiteral("build.example.com:22");
    profile->SSHOptions = sshopt::MethodV2 | sshopt::AuthPublicKey;
    profile->SSHUserName = user;
    profile->SSHPrivateKeyFile = m_server.clientKeyFile(SshTestServer::ClientKey::RsaOpenSsh);
    profile->SSHHostKey = buildHostKey;
    store.AddSessionProfile(profile, false);
    store.configuration.sessionName = profile->Name;

    testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
    RoadPerson::PlayDialogs([&](QDialog& dialog) {
        if (dialog.objectName() != ControlName(ConnectIds::Dialog)) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
            return;
        }
        auto* session = dialog.findChild<QComboBox*>(ControlName(ConnectIds::Session));
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->currentText(), QStringLiteral("Build Host"));
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::Retype(session->lineEdit(), QStringLiteral("Test Host")));
        ASSERT_NO_FATAL_FAILURE(typeServerAddress(dialog));
        auto* ssh = dialog.findChild<QAbstractButton*>(ControlName(ConnectIds::Ssh));
        ASSERT_NE(ssh, nullptr);
        EXPECT_TRUE(ssh->isChecked());
        ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    });
    ASSERT_NO_FATAL_FAILURE(chooseHostConnect());
    ASSERT_TRUE(platform::pumpUntil([&] { return promptShown(); }, kHostWaitMs))
        << boxes.requests().size() << " boxes\n" << m_server.describe().toStdString();
    EXPECT_EQ(activeSession()->GetName(), QStringLiteral("Test Host"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("The servers ED25519 key fingerprint is: %1.\nIf you trust this host "
                             "click Yes to save the fingerprint, click No to connect without "
                             "saving it,\nor click Cancel to abort the connection.")
                  .arg(fingerprint));

    const auto made = store.FindSessionProfile(QStringLiteral("Test Host"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->SSHHostKey.startsWith(QStringLiteral("ED25519:")))
        << made->SSHHostKey.toStdString();
    EXPECT_NE(made->SSHHostKey, buildHostKey);
    EXPECT_EQ(store.FindSessionProfile(QStringLiteral("Build Host"))->SSHHostKey, buildHostKey);
}

} // namespace ssh_road
