// A person's road to an SSH host with the keys most people hold, on a virtual X server: Termora's
// main frame as a user starts it, Host > Connect with the pointer, the host and port typed and SSH
// chosen in the Connect dialog, the pass phrase of an RSA key file (PEM) typed into the login
// dialog, the host's RSA key trusted, the shell's prompt, and `exit` typed to end it. The server
// is OpenSSH's with its default algorithms (SHA-1 "ssh-rsa" refused) and an RSA host key only.
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "common/ControlId.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/ShownOnServer.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/SshTestAccount.h"
#include "tests/peers/SshTestServer.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <functional>

using ConnectIds = CTermoraConnectDialog::Control;
using LoginIds = CSSHLoginDialog::Control;

namespace ssh_road {

constexpr std::uint32_t kWindowWaitMs = 5000;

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

    void xdotool(const QStringList& arguments)
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run(arguments, &failure)) << failure.toStdString();
    }
    void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }
    void typeText(const QString& text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }
    void clickAt(const QPoint& at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }
    void clickOn(const QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        clickAt(widget->mapToGlobal(widget->rect().center()));
    }
    // A line edit's text replaced as a person does it: a click into it, Ctrl+A, the new text.
    void retype(const QWidget* box, const QString& text)
    {
        ASSERT_NO_FATAL_FAILURE(clickOn(box));
        ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("ctrl+a")));
        ASSERT_NO_FATAL_FAILURE(typeText(text));
    }
    // There is no window manager: the window gets the keyboard focus as a click would give it.
    void focusWindow(const QWidget& window)
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                 QString::number(window.winId())});
        ASSERT_TRUE(platform::pumpUntil([&] { return window.isActiveWindow(); }, kWindowWaitMs))
            << "the window did not get the keyboard focus";
    }

    // Modal dialogs are shown for real and played by `person` while they are open.
    void playDialogs(std::function<void(QDialog&)> person)
    {
        platform::setModalDialogHandler([person](QDialog& dialog) {
            EXPECT_TRUE(ShowOnServer(dialog, kWindowWaitMs)) << dialog.objectName().toStdString();
            person(dialog);
            EXPECT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kWindowWaitMs))
                << "the dialog did not close: " << dialog.objectName().toStdString();
            return dialog.result();
        });
    }

    // Host > Connect with the pointer.
    void chooseHostConnect()
    {
        CMainFrame& frame = *m_termora.frame;
        ASSERT_NO_FATAL_FAILURE(focusWindow(frame));
        QMenu* menu = frame.MainMenus().value(menuid::kHost);
        ASSERT_NE(menu, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickAt(frame.menuBar()->mapToGlobal(
            frame.menuBar()->actionGeometry(menu->menuAction()).center())));
        ASSERT_TRUE(platform::pumpUntil([&] { return menu->isVisible(); }, kWindowWaitMs));
        QAction* connect = MainMenuResource::FindCommand(*menu, menuid::Connect);
        ASSERT_NE(connect, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickAt(menu->mapToGlobal(menu->actionGeometry(connect).center())));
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

    SshTestAccount m_account;
    SshTestServer m_server;
    // Last: the program ends before its host and its folders go.
    TermoraSandbox m_termora;
};

TEST_F(SshRoadTest, AnRsaKeyFileWithItsPassPhraseLogsInThroughTheConnectDialog)
{
    QString error;
    const QString user = m_account.loginUser(false, error);
    ASSERT_FALSE(user.isEmpty()) << error.toStdString();
    ASSERT_TRUE(m_server.start(user, error, QStringLiteral("rsa"))) << error.toStdString();

    ASSERT_NO_FATAL_FAILURE(m_termora.Start({}));
    CMainFrame& frame = *m_termora.frame;
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kWindowWaitMs));
    // The person's session, a Telnet session until now, whose Security page names the RSA key
    // file for SSH logins.
    CTermoraPersistentData& store = *m_termora.app->GetPersistentData();
    auto profile = std::make_shared<CTermoraSessionProfile>(store);
    profile->SetName(store, QStringLiteral("Build Host"));
    profile->SetTerminalType(store, kFamilyVt220, 24, 80);
    profile->Host = QStringLiteral("localhost:23");
    profile->SSHOptions = sshopt::AuthPublicKey;
    profile->SSHUserName = user;
    profile->SSHPrivateKeyFile = m_server.clientKeyFile(SshTestServer::ClientKey::RsaPem);
    store.AddSessionProfile(profile, false);

    testsupport::ScriptedMessageBoxes boxes {platform::IDYES}; // trust and remember the host key
    bool connectShown = false;
    bool loginShown = false;
    playDialogs([&](QDialog& dialog) {
        ASSERT_NO_FATAL_FAILURE(focusWindow(dialog));
        if (dialog.objectName() == ControlName(ConnectIds::Dialog)) {
            connectShown = true;
            auto* session = dialog.findChild<QComboBox*>(ControlName(ConnectIds::Session));
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(session->currentText(), QStringLiteral("Build Host"));
            ASSERT_NO_FATAL_FAILURE(
                retype(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host)),
                       QStringLiteral("127.0.0.1")));
            ASSERT_NO_FATAL_FAILURE(
                retype(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Port)),
                       QString::number(m_server.port())));
            auto* ssh = dialog.findChild<QAbstractButton*>(ControlName(ConnectIds::Ssh));
            ASSERT_NE(ssh, nullptr);
            // On its circle: the row is wider than what a click can hit.
            ASSERT_NO_FATAL_FAILURE(clickAt(ssh->mapToGlobal(QPoint(8, ssh->height() / 2))));
            ASSERT_TRUE(platform::pumpUntil([&] { return ssh->isChecked(); }, kWindowWaitMs));
            ASSERT_NO_FATAL_FAILURE(
                clickOn(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host))));
            ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));
        } else if (dialog.objectName() == ControlName(LoginIds::Dialog)) {
            loginShown = true;
            auto* label = dialog.findChild<QLabel*>(ControlName(LoginIds::SecondLabel));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QStringLiteral("Private key file passphrase:"));
            ASSERT_NO_FATAL_FAILURE(
                retype(dialog.findChild<QLineEdit*>(ControlName(LoginIds::SecondBox)),
                       QString::fromLatin1(SshTestServer::kPassphrase)));
            ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));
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
    ASSERT_NO_FATAL_FAILURE(focusWindow(frame));
    ASSERT_NO_FATAL_FAILURE(typeText(QStringLiteral("exit")));
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));
    EXPECT_TRUE(platform::pumpUntil([&] { return !frame.IsSessionOpen(&session); }, kHostWaitMs));
    EXPECT_TRUE(m_server.waitForLog("Received disconnect from 127.0.0.1 port "))
        << m_server.log().toStdString();
}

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

    ASSERT_NO_FATAL_FAILURE(m_termora.Start({}));
    CMainFrame& frame = *m_termora.frame;
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kWindowWaitMs));
    CTermoraPersistentData& store = *m_termora.app->GetPersistentData();
    const QString buildHostKey =
        QStringLiteral("ED25519:5D41402ABC4B2A76B9719D911017C5925D41402ABC4B2A76B9719D911017C592");
    auto profile = std::make_shared<CTermoraSessionProfile>(store);
    profile->SetName(store, QStringLiteral("Build Host"));
    profile->SetTerminalType(store, kFamilyVt220, 24, 80);
    profile->Host = QStringLiteral("build.example.com:22");
    profile->SSHOptions = sshopt::MethodV2 | sshopt::AuthPublicKey;
    profile->SSHUserName = user;
    profile->SSHPrivateKeyFile = m_server.clientKeyFile(SshTestServer::ClientKey::RsaOpenSsh);
    profile->SSHHostKey = buildHostKey;
    store.AddSessionProfile(profile, false);
    store.configuration.sessionName = profile->Name;

    testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
    playDialogs([&](QDialog& dialog) {
        ASSERT_NO_FATAL_FAILURE(focusWindow(dialog));
        if (dialog.objectName() != ControlName(ConnectIds::Dialog)) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
            return;
        }
        auto* session = dialog.findChild<QComboBox*>(ControlName(ConnectIds::Session));
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->currentText(), QStringLiteral("Build Host"));
        ASSERT_NO_FATAL_FAILURE(retype(session->lineEdit(), QStringLiteral("Test Host")));
        ASSERT_NO_FATAL_FAILURE(retype(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host)),
                                       QStringLiteral("127.0.0.1")));
        ASSERT_NO_FATAL_FAILURE(retype(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Port)),
                                       QString::number(m_server.port())));
        auto* ssh = dialog.findChild<QAbstractButton*>(ControlName(ConnectIds::Ssh));
        ASSERT_NE(ssh, nullptr);
        EXPECT_TRUE(ssh->isChecked());
        ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));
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
