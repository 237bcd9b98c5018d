// platform::SshClient against OpenSSH's server on 127.0.0.1, over a TCP socket that the test owns
// and pumps: password, keyboard-interactive and public-key logins, a refused password, host keys
// of each algorithm with their SHA-256 fingerprints, a changed host key, and a shell.
#include "platform/MessagePump.h"
#include "platform/SshClient.h"
#include "platform/SshError.h"
#include "platform/SshPrivateKey.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/SshTestAccount.h"
#include "tests/peers/SshTestServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpSocket>

#include <memory>

using namespace platform;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The client over a socket of the test; it records its events and answers them as told.
class PumpedSshClient : public SshClient
{
public:
    explicit PumpedSshClient(unsigned port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        socket.waitForConnected(int(kWaitMs));
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { output += receiveData(65536); });
        setHost(QStringLiteral("127.0.0.1"), port);
    }

    // Waits until the shell runs or the connection ended.
    bool waitSettled()
    {
        return pumpUntil([this] { return state() == State::Running || state() == State::Closed; },
                         kWaitMs);
    }

    bool waitForOutput(const QByteArray& text)
    {
        return pumpUntil([&] { return output.contains(text); }, kWaitMs);
    }

    QTcpSocket socket;
    QByteArray output;
    SshHostKeyAnswer answer = SshHostKeyAnswer::Accept;
    QList<SshHostKey> keys;
    QList<int> errors;
    QList<int> failedMethods;
    int closed = 0;
    QString kbdAnswer;
    QList<Prompt> prompts;
    bool closeAtPrompt = false;

protected:
    void onSend(const QByteArray& raw) override { socket.write(raw); }
    QByteArray onReceive(int maxCount) override { return socket.read(maxCount); }
    void onClosed() override { ++closed; }
    void onError(int code) override { errors.append(code); }
    SshHostKeyAnswer onServerKey(const SshHostKey& key) override
    {
        keys.append(key);
        return answer;
    }
    void onAuthenticationFailed(int method) override { failedMethods.append(method); }
    bool onKeyboardInteractive(const QString&, const QString&, const QList<Prompt>& list,
                               QStringList& answers) override
    {
        prompts += list;
        if (closeAtPrompt) {
            close();
            return false;
        }
        for (qsizetype i = 0; i < list.size(); ++i)
            answers.append(kbdAnswer);
        return true;
    }
};

class SshClientPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SshTestServer::installed())
            GTEST_FAIL() << "OpenSSH's server (sshd, ssh-keygen) is not installed";
    }

    // The test account when the test can make one (root), else the current user, who can only
    // log in by public key.
    bool startServer(bool needPassword, const QString& hostKeyType = "ed25519")
    {
        QString error;
        user = account.loginUser(needPassword, error);
        if (user.isEmpty()) {
            if (!error.isEmpty())
                ADD_FAILURE() << utf8(error);
            return false;
        }
        if (!server.start(user, error, hostKeyType)) {
            ADD_FAILURE() << utf8(error);
            return false;
        }
        return true;
    }

    std::unique_ptr<PumpedSshClient> connect(int methods)
    {
        auto client = std::make_unique<PumpedSshClient>(server.port());
        EXPECT_EQ(client->socket.state(), QAbstractSocket::ConnectedState);
        client->setUserName(user);
        client->setAuthenticationMethods(methods);
        client->setKnownHostsFile(server.path("known_hosts"));
        SshTerminalInfo terminal;
        terminal.type = QStringLiteral("vt220");
        terminal.setMode(SshTerminalInfo::kVerase, 127);
        client->setTerminalInfo(terminal);
        return client;
    }

    // Runs the command in the shell; the output ends with the marker the command echoes, which
    // the typed line itself does not hold.
    static QByteArray runInShell(PumpedSshClient& client, const QByteArray& command)
    {
        client.output.clear();
        EXPECT_TRUE(client.sendData(command + "; echo 'done''-mark'\n"));
        EXPECT_TRUE(client.waitForOutput("done-mark\r\n")) << client.output.toStdString();
        return client.output;
    }

    SshTestAccount account;
    SshTestServer server;
    QString user;
};

TEST_F(SshClientPeerTest, PasswordLoginRunsAShell)
{
    if (!startServer(true))
        GTEST_SKIP() << "password logins need a test account, which only root can make";
    auto client = connect(SshClient::AUTH_PASSWORD);
    client->setPassword(account.password());
    ASSERT_TRUE(client->open());
    ASSERT_TRUE(client->waitSettled());
    ASSERT_EQ(client->state(), SshClient::State::Running) << server.describe().toStdString();
    EXPECT_TRUE(client->serverSoftwareName().startsWith("SSH-2.0-OpenSSH"))
        << utf8(client->serverSoftwareName());
    EXPECT_TRUE(client->errors.isEmpty());
    EXPECT_TRUE(client->failedMethods.isEmpty());

    const QByteArray output = runInShell(*client, "echo hello-'over'-ssh; echo $TERM");
    EXPECT_TRUE(output.contains("hello-over-ssh\r\nvt220\r\n")) << output.toStdString();

    // The new size reaches the shell's terminal.
    EXPECT_TRUE(client->setWindowSize(100, 40));
    EXPECT_TRUE(runInShell(*client, "stty size").contains("40 100\r\n"));

    // The shell's end ends the connection.
    client->closed = 0;
    EXPECT_TRUE(client->sendData("exit\n"));
    EXPECT_TRUE(pumpUntil([&] { return client->closed == 1; }, kWaitMs));
    EXPECT_FALSE(client->active());
    EXPECT_TRUE(client->errors.isEmpty());
}

TEST_F(SshClientPeerTest, WrongPasswordIsRefused)
{
    if (!startServer(true))
        GTEST_SKIP() << "password logins need a test account, which only root can make";
    auto client = connect(SshClient::AUTH_PASSWORD);
    client->setPassword(account.password() + "x");
    ASSERT_TRUE(client->open());
    ASSERT_TRUE(pumpUntil([&] { return client->closed > 0; }, kWaitMs));
    EXPECT_EQ(client->failedMethods, QList<int>{SshClient::AUTH_PASSWORD});
    EXPECT_EQ(client->errors, QList<int>{SSH_ERROR_NO_MORE_AUTH_METHODS});
    EXPECT_EQ(client->state(), SshClient::State::Closed);
}

TEST_F(SshClientPeerTest, KeyboardInteractiveLoginAnswersThePrompt)
{
    if (!startServer(true))
        GTEST_SKIP() << "keyboard-interactive logins need a test account, which only root can make";
    auto client = connect(SshClient::AUTH_KEYBOARD_INTERACTIVE);
    client->kbdAnswer = account.password();
    ASSERT_TRUE(client->open());
    ASSERT_TRUE(client->waitSettled());
    ASSERT_EQ(client->state(), SshClient::State::Running) << server.describe().toStdString();
    ASSERT_EQ(client->prompts.size(), 1);
    EXPECT_TRUE(client->prompts[0].text.contains("assword")) << utf8(client->prompts[0].text);
    EXPECT_FALSE(client->prompts[0].echo);
    EXPECT_TRUE(runInShell(*client, "echo kbd-'int'-ok").contains("kbd-int-ok\r\n"));
}

// The owner may end the connection from inside an event, here while the library waits for the
// answers to its prompts.
TEST_F(SshClientPeerTest, ClosedAtAPromptTheClientEndsQuietly)
{
    if (!startServer(true))
        GTEST_SKIP() << "keyboard-interactive logins need a test account, which only root can make";
    auto client = connect(SshClient::AUTH_KEYBOARD_INTERACTIVE);
    client->closeAtPrompt = true;
    ASSERT_TRUE(client->open());
    ASSERT_TRUE(pumpUntil([&] { return !client->prompts.isEmpty(); }, kWaitMs));
    EXPECT_EQ(client->state(), SshClient::State::Closed);
    EXPECT_TRUE(client->errors.isEmpty());
    EXPECT_TRUE(client->failedMethods.isEmpty());
    EXPECT_EQ(client->closed, 0);
    EXPECT_TRUE(client->receiveData(100).isEmpty());
}

TEST_F(SshClientPeerTest, PublicKeyLoginWithAnEncryptedKey)
{
    ASSERT_TRUE(startServer(false));
    auto key = std::make_shared<SshPrivateKey>();
    EXPECT_EQ(key->load(server.clientKeyFile(), "wrong phrase"), SSH_ERROR_INVALID_PASSPHRASE);
    EXPECT_FALSE(key->isLoaded());
    ASSERT_EQ(key->load(server.clientKeyFile(), SshTestServer::kPassphrase), 0);

    auto client = connect(SshClient::AUTH_PUBLIC_KEY);
    client->setPrivateKey(key);
    ASSERT_TRUE(client->open());
    ASSERT_TRUE(client->waitSettled());
    ASSERT_EQ(client->state(), SshClient::State::Running) << server.describe().toStdString();
    EXPECT_TRUE(client->failedMethods.isEmpty());
    EXPECT_TRUE(runInShell(*client, "echo key-'login'-ok").contains("key-login-ok\r\n"));
}

// Every host key algorithm: the unknown key is shown with the fingerprint OpenSSH's own tool
// prints; saved, it is known at the next connection.
TEST_F(SshClientPeerTest, UnknownHostKeyIsShownWithItsFingerprintAndSaved)
{
    const std::pair<const char*, const char*> types[] = {
        {"ed25519", "ssh-ed25519"}, {"ecdsa", "ecdsa-sha2-nistp256"}, {"rsa", "ssh-rsa"}};
    for (const auto& [type, algorithm] : types) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(startServer(false, type));
        QFile::remove(server.path("known_hosts"));
        QString error;
        const QString fingerprint = server.hostFingerprint(error);
        ASSERT_TRUE(fingerprint.startsWith("SHA256:")) << utf8(error);

        auto first = connect(SshClient::AUTH_PUBLIC_KEY);
        first->answer = SshHostKeyAnswer::AcceptAndSave;
        ASSERT_TRUE(first->open());
        ASSERT_TRUE(pumpUntil([&] { return !first->keys.isEmpty() || first->closed; }, kWaitMs));
        ASSERT_EQ(first->keys.size(), 1) << utf8(server.describe());
        EXPECT_EQ(first->keys[0].status, SshHostKeyStatus::Unknown);
        EXPECT_EQ(utf8(first->keys[0].algorithm), algorithm);
        EXPECT_EQ(utf8(first->keys[0].fingerprint()), utf8(fingerprint));
        first->close();

        auto second = connect(SshClient::AUTH_PUBLIC_KEY);
        second->answer = SshHostKeyAnswer::Reject;
        ASSERT_TRUE(second->open());
        ASSERT_TRUE(pumpUntil([&] { return !second->keys.isEmpty(); }, kWaitMs));
        EXPECT_EQ(second->keys[0].status, SshHostKeyStatus::Known);
        EXPECT_EQ(second->keys[0].fingerprint(), fingerprint);
        second->close();
    }
}

TEST_F(SshClientPeerTest, ChangedHostKeyIsRefusedUnlessAccepted)
{
    ASSERT_TRUE(startServer(false));
    {
        auto first = connect(SshClient::AUTH_PUBLIC_KEY);
        first->answer = SshHostKeyAnswer::AcceptAndSave;
        ASSERT_TRUE(first->open());
        ASSERT_TRUE(pumpUntil([&] { return !first->keys.isEmpty(); }, kWaitMs));
        first->close();
    }
    // The same host and port now answer with another key.
    ASSERT_TRUE(startServer(false));

    // The client's own answer (accept only a known key) refuses it.
    {
        auto client = connect(SshClient::AUTH_PUBLIC_KEY);
        client->answer = SshHostKeyAnswer::Reject;
        ASSERT_TRUE(client->open());
        ASSERT_TRUE(pumpUntil([&] { return client->closed > 0; }, kWaitMs));
        ASSERT_EQ(client->keys.size(), 1);
        EXPECT_EQ(client->keys[0].status, SshHostKeyStatus::Changed);
        EXPECT_EQ(client->errors, QList<int>{SSH_ERROR_HOST_KEY_NOT_VERIFIABLE});
        EXPECT_FALSE(client->active());
    }
    // Accepted and saved, it replaces the old entry.
    {
        auto client = connect(SshClient::AUTH_PUBLIC_KEY);
        client->answer = SshHostKeyAnswer::AcceptAndSave;
        ASSERT_TRUE(client->open());
        ASSERT_TRUE(pumpUntil([&] { return !client->keys.isEmpty(); }, kWaitMs));
        EXPECT_EQ(client->keys[0].status, SshHostKeyStatus::Changed);
        client->close();
    }
    auto client = connect(SshClient::AUTH_PUBLIC_KEY);
    client->answer = SshHostKeyAnswer::Reject;
    ASSERT_TRUE(client->open());
    ASSERT_TRUE(pumpUntil([&] { return !client->keys.isEmpty(); }, kWaitMs));
    EXPECT_EQ(client->keys[0].status, SshHostKeyStatus::Known);
    QFile file(server.path("known_hosts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 1) << "one entry for the host";
}

// A known-hosts file the library cannot read to its end (a broken line): a host it did not reach
// is not taken for a new one, and saving does not rewrite the file (the entries after the broken
// line would be lost).
TEST_F(SshClientPeerTest, APartlyReadableKnownHostsFileIsNeitherTrustedNorRewritten)
{
    ASSERT_TRUE(startServer(false));
    const QByteArray contents = "other.example ssh-ed25519\n"
                                "later.example ssh-ed25519 "
                                "AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n";
    {
        QFile file(server.path("known_hosts"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    auto client = connect(SshClient::AUTH_PUBLIC_KEY);
    client->answer = SshHostKeyAnswer::AcceptAndSave;
    ASSERT_TRUE(client->open());
    ASSERT_TRUE(pumpUntil([&] { return !client->keys.isEmpty() || client->closed; }, kWaitMs));
    ASSERT_EQ(client->keys.size(), 1);
    EXPECT_EQ(client->keys[0].status, SshHostKeyStatus::Changed);
    client->close();
    QFile file(server.path("known_hosts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), contents);
}

} // namespace
