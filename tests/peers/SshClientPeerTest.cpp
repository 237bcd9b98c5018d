// platform::SshClient against OpenSSH's server on 127.0.0.1 with OpenSSH's default algorithms, over
// a TCP socket that the test owns and pumps: password, keyboard-interactive and public-key logins
// with each kind of user key, a refused password or pass phrase, host keys of each algorithm with
// their SHA-256 fingerprints, a changed host key, known-hosts lines that cannot be read, a server
// that knows only SHA-1 RSA signatures, and a shell: a window change, a large paste, a key
// re-exchange, keep-alives and the disconnect the server sees. Against a scripted server of the
// test's own: a password change request, and a login the server never answers (timed, without
// the time at the prompt).
#include "platform/MessagePump.h"
#include "platform/SshClient.h"
#include "platform/SshError.h"
#include "platform/SshPrivateKey.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/ScriptedSshServer.h"
#include "tests/peers/SshTestAccount.h"
#include "tests/peers/SshTestServer.h"
#include "tests/peers/SocketProgress.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <functional>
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
        // Each time, all the client has: a run may decrypt more than one call takes.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            for (QByteArray bytes; !(bytes = receiveData(65536)).isEmpty();)
                output += bytes;
        });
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
    // Answers the password prompt; none: the login is cancelled.
    std::function<bool(QString&)> passwordPrompt;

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
    bool onPasswordPrompt(const QString&, QString& answer) override
    {
        return passwordPrompt && passwordPrompt(answer);
    }
};

// What sshd logs when the client ends the connection with its disconnect message.
const QByteArray kCleanDisconnect = "Received disconnect from 127.0.0.1 port ";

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

    // A client logged in with the Ed25519 key, its shell running; null (with a failure) else.
    std::unique_ptr<PumpedSshClient> connectWithKey()
    {
        auto key = std::make_shared<SshPrivateKey>();
        EXPECT_EQ(key->load(server.clientKeyFile(), SshTestServer::kPassphrase), 0);
        auto client = connect(SshClient::AUTH_PUBLIC_KEY);
        client->setPrivateKey(key);
        if (!client->open() || !client->waitSettled()
            || client->state() != SshClient::State::Running) {
            ADD_FAILURE() << "no shell: " << server.describe().toStdString();
            return nullptr;
        }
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

    // The shell's end ends the connection, with a disconnect message the server takes.
    client->closed = 0;
    EXPECT_TRUE(client->sendData("exit\n"));
    EXPECT_TRUE(pumpUntil([&] { return client->closed == 1; }, kWaitMs));
    EXPECT_FALSE(client->active());
    EXPECT_TRUE(client->errors.isEmpty());
    EXPECT_TRUE(server.waitForLog(kCleanDisconnect)) << server.log().toStdString();
    EXPECT_FALSE(server.log().contains("Connection closed by")) << server.log().toStdString();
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

// Each kind of key a user may hold logs in; RSA keys sign with SHA-2, which the server asks for.
// An encrypted key does not open with a wrong pass phrase.
TEST_F(SshClientPeerTest, PublicKeyLoginWithEachKindOfUserKey)
{
    ASSERT_TRUE(startServer(false));
    const struct
    {
        SshTestServer::ClientKey kind;
        const char* name;
        const char* passphrase;
    } keys[] = {
        {SshTestServer::ClientKey::RsaOpenSsh, "RSA, OpenSSH's form", ""},
        {SshTestServer::ClientKey::RsaPem, "RSA, encrypted PEM", SshTestServer::kPassphrase},
        {SshTestServer::ClientKey::Ed25519, "Ed25519, encrypted", SshTestServer::kPassphrase},
        {SshTestServer::ClientKey::Ecdsa, "ECDSA, encrypted", SshTestServer::kPassphrase},
    };
    int logins = 0;
    for (const auto& row : keys) {
        SCOPED_TRACE(row.name);
        auto key = std::make_shared<SshPrivateKey>();
        if (*row.passphrase) {
            EXPECT_EQ(key->load(server.clientKeyFile(row.kind), "wrong phrase"),
                      SSH_ERROR_INVALID_PASSPHRASE);
            EXPECT_FALSE(key->isLoaded());
        }
        ASSERT_EQ(key->load(server.clientKeyFile(row.kind), row.passphrase), 0);

        auto client = connect(SshClient::AUTH_PUBLIC_KEY);
        client->setPrivateKey(key);
        ASSERT_TRUE(client->open());
        ASSERT_TRUE(client->waitSettled());
        ASSERT_EQ(client->state(), SshClient::State::Running) << server.describe().toStdString();
        EXPECT_TRUE(client->failedMethods.isEmpty());
        EXPECT_TRUE(runInShell(*client, "echo key-'login'-ok").contains("key-login-ok\r\n"));
        EXPECT_TRUE(server.waitForLog("Accepted publickey for ", ++logins));
        client->close();
    }
    EXPECT_FALSE(server.log().contains("not in PubkeyAcceptedAlgorithms"));
}

// Every host key algorithm, each the server's only one: the unknown key is shown with the
// fingerprint OpenSSH's own tool prints and the login goes on; saved, it is known at the next
// connection.
TEST_F(SshClientPeerTest, UnknownHostKeyIsShownWithItsFingerprintAndSaved)
{
    const std::pair<const char*, const char*> types[] = {
        {"ed25519", "ssh-ed25519"}, {"ecdsa", "ecdsa-sha2-nistp256"}, {"rsa", "ssh-rsa"}};
    for (const auto& [type, algorithm] : types) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(startServer(false, type));
        auto userKey = std::make_shared<SshPrivateKey>();
        ASSERT_EQ(userKey->load(server.clientKeyFile(), SshTestServer::kPassphrase), 0);
        QFile::remove(server.path("known_hosts"));
        QString error;
        const QString fingerprint = server.hostFingerprint(error);
        ASSERT_TRUE(fingerprint.startsWith("SHA256:")) << utf8(error);

        auto first = connect(SshClient::AUTH_PUBLIC_KEY);
        first->setPrivateKey(userKey);
        first->answer = SshHostKeyAnswer::AcceptAndSave;
        ASSERT_TRUE(first->open());
        ASSERT_TRUE(first->waitSettled());
        ASSERT_EQ(first->keys.size(), 1) << utf8(server.describe());
        EXPECT_EQ(first->keys[0].status, SshHostKeyStatus::Unknown);
        EXPECT_EQ(utf8(first->keys[0].algorithm), algorithm);
        EXPECT_EQ(utf8(first->keys[0].fingerprint()), utf8(fingerprint));
        EXPECT_EQ(first->state(), SshClient::State::Running) << utf8(server.describe());
        EXPECT_TRUE(first->errors.isEmpty());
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

// Known-hosts lines that cannot be read: another host's is passed over (the host is new, and saving
// keeps every line); the host's own may have held its key, so the key counts as changed and the
// file is not rewritten.
TEST_F(SshClientPeerTest, KnownHostsLinesThatCannotBeRead)
{
    ASSERT_TRUE(startServer(false));
    const QByteArray entryName = "[127.0.0.1]:" + QByteArray::number(server.port());
    const QByteArray later = "later.example ssh-ed25519 "
                             "AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n";
    const struct
    {
        const char* name;
        QByteArray contents;
        SshHostKeyStatus status;
        bool rewritten;
    } cases[] = {
        {"another host's line", "other.example ssh-ed25519\n" + later, SshHostKeyStatus::Unknown,
         true},
        {"the host's own line", entryName + " ssh-ed25519\n" + later, SshHostKeyStatus::Changed,
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QFile::remove(server.path("known_hosts"));
        {
            QFile file(server.path("known_hosts"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.contents);
        }
        auto client = connect(SshClient::AUTH_PUBLIC_KEY);
        client->answer = SshHostKeyAnswer::AcceptAndSave;
        ASSERT_TRUE(client->open());
        ASSERT_TRUE(pumpUntil([&] { return !client->keys.isEmpty() || client->closed; }, kWaitMs));
        ASSERT_EQ(client->keys.size(), 1);
        EXPECT_EQ(client->keys[0].status, row.status);
        client->close();
        QFile file(server.path("known_hosts"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        if (row.rewritten) {
            EXPECT_TRUE(after.startsWith(row.contents)) << after.toStdString();
            EXPECT_TRUE(after.mid(row.contents.size()).startsWith(entryName + " ssh-ed25519 "))
                << after.toStdString();
        } else {
            EXPECT_EQ(after, row.contents);
        }
    }
}

// A server whose host key signs RSA only by SHA-1 ("ssh-rsa"), as servers before OpenSSH 7.2 did,
// is still served. (Such servers also take user keys only so; with no list of signature schemes
// from the server the library signs that way, which today's OpenSSH, announcing its list, cannot
// show.)
TEST_F(SshClientPeerTest, AServerThatKnowsOnlySha1RsaStillConnects)
{
    QString error;
    user = account.loginUser(false, error);
    ASSERT_FALSE(user.isEmpty()) << utf8(error);
    ASSERT_TRUE(server.start(user, error, "rsa", "HostKeyAlgorithms ssh-rsa\n"))
        << utf8(error);
    auto key = std::make_shared<SshPrivateKey>();
    ASSERT_EQ(key->load(server.clientKeyFile(SshTestServer::ClientKey::RsaOpenSsh), ""), 0);
    auto client = connect(SshClient::AUTH_PUBLIC_KEY);
    client->setPrivateKey(key);
    ASSERT_TRUE(client->open());
    ASSERT_TRUE(client->waitSettled());
    EXPECT_EQ(client->state(), SshClient::State::Running) << utf8(server.describe());
    EXPECT_TRUE(client->errors.isEmpty());
    EXPECT_TRUE(server.log().contains("kex: host key algorithm: ssh-rsa"));
}

// Typed bytes far beyond what the socket pair and the channel's window take at once: they go out as
// the server takes them, and the shell reads every one.
TEST_F(SshClientPeerTest, AMegabytePasteArrivesWhole)
{
    ASSERT_TRUE(startServer(false));
    auto client = connectWithKey();
    ASSERT_NE(client, nullptr);
    client->output.clear();
    ASSERT_TRUE(client->sendData("stty -echo -icanon; echo 're''ady'; head -c 1048576 | wc -c; "
                                 "stty sane; echo 'done''-mark'\n"));
    ASSERT_TRUE(client->waitForOutput("ready\r\n")) << client->output.toStdString();
    ASSERT_TRUE(client->sendData(QByteArray(1048576, 'x')));
    // The megabyte takes as long as the machine's load makes it: the wait gives up only once the
    // server has taken nothing more for kWaitMs.
    ASSERT_TRUE(PumpWhileProgressing(
        [&] { return client->output.contains("done-mark\r\n"); },
        [&] { return SocketBytesAcknowledged(client->socket.socketDescriptor()); }))
        << client->output.right(200).toStdString();
    EXPECT_TRUE(client->output.contains("1048576\r\n")) << client->output.right(200).toStdString();
    EXPECT_TRUE(client->errors.isEmpty());
}

// What sshd logs for each key exchange a client starts, and once the new keys are in use.
const QByteArray kKexInitReceived = "SSH2_MSG_KEXINIT received";
const QByteArray kNewKeysReceived = "SSH2_MSG_NEWKEYS received";

// A key re-exchange started while a megabyte runs through the shell each way: the server takes
// the client's second KEXINIT and the new keys, every byte arrives on both sides, and the shell
// goes on after it.
TEST_F(SshClientPeerTest, AKeyReexchangeInTheMiddleOfAMegabyteLosesNothing)
{
    ASSERT_TRUE(startServer(false));
    auto client = connectWithKey();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(server.log().count(kKexInitReceived), 1) << server.log().toStdString();

    client->output.clear();
    ASSERT_TRUE(client->sendData("stty -echo -icanon; echo 're''ady'; head -c 1048576 | tr x z; "
                                 "echo; echo 'done''-mark'; stty sane\n"));
    ASSERT_TRUE(client->waitForOutput("ready\r\n")) << client->output.toStdString();
    const auto answered = [&] {
        return client->output.mid(client->output.indexOf("ready\r\n")).count('z');
    };
    // The first half, and once its answer flows the exchange with the second half right behind:
    // the shell waits for the second half, so the exchange comes in the middle however fast the
    // first half went.
    ASSERT_TRUE(client->sendData(QByteArray(524288, 'x')));
    ASSERT_TRUE(pumpUntil([&] { return answered() >= 131072; }, kWaitMs));
    ASSERT_TRUE(client->renegotiate());
    ASSERT_TRUE(client->sendData(QByteArray(524288, 'x')));
    // As long as the machine's load makes it: the wait gives up once neither the megabyte sent nor
    // the one coming back has moved for kWaitMs.
    ASSERT_TRUE(PumpWhileProgressing(
        [&] { return client->output.contains("done-mark\r\n"); },
        [&] {
            return SocketBytesAcknowledged(client->socket.socketDescriptor())
                + static_cast<unsigned long long>(client->output.size());
        }))
        << answered() << " bytes came back; " << client->output.right(200).toStdString();
    EXPECT_EQ(answered(), 1048576);
    EXPECT_TRUE(server.waitForLog(kNewKeysReceived, 2)) << server.log().toStdString();
    EXPECT_EQ(server.log().count(kKexInitReceived), 2);
    EXPECT_TRUE(runInShell(*client, "echo after-'rekey'").contains("after-rekey\r\n"));
    EXPECT_TRUE(client->errors.isEmpty());
}

// Each keep-alive reaches the server; the owner's close sends a disconnect message the server
// takes.
TEST_F(SshClientPeerTest, EveryKeepAliveReachesTheServerAndTheCloseIsClean)
{
    ASSERT_TRUE(startServer(false));
    auto client = connectWithKey();
    ASSERT_NE(client, nullptr);
    for (int sent = 1; sent <= 3; ++sent) {
        ASSERT_TRUE(client->sendKeepAlive());
        ASSERT_TRUE(server.waitForLog("Received SSH2_MSG_IGNORE", sent))
            << server.log().toStdString();
    }
    EXPECT_TRUE(runInShell(*client, "echo still-'there'").contains("still-there\r\n"));
    client->close();
    EXPECT_FALSE(client->active());
    EXPECT_TRUE(server.waitForLog(kCleanDisconnect)) << server.log().toStdString();
    EXPECT_EQ(client->closed, 0);
    EXPECT_TRUE(client->errors.isEmpty());
}

// A server that answers the password with a request for a new one (an expired password): the
// login ends at once with an error of its own, not left waiting for an answer that never comes.
TEST(SshClientScriptedServerTest, APasswordChangeRequestEndsTheLoginWithItsOwnError)
{
    ScriptedSshServer server(ScriptedSshServer::PasswordAnswer::ChangeRequest);
    ASSERT_NE(server.port(), 0u);
    PumpedSshClient client(server.port());
    client.setUserName(QStringLiteral("tester"));
    client.setAuthenticationMethods(SshClient::AUTH_PASSWORD);
    client.setPassword(QStringLiteral("expired"));
    ASSERT_TRUE(client.open());
    ASSERT_TRUE(pumpUntil([&] { return !client.active(); }, kWaitMs)) << server.failure();
    EXPECT_TRUE(server.passwordHeard());
    EXPECT_EQ(client.errors, QList<int>{SSH_ERROR_PASSWORD_CHANGE_REQUIRED});
    EXPECT_EQ(client.closed, 1);
}

// The login's time runs while the client waits for the server, not while the user types at the
// password prompt: a prompt that takes longer than the whole step time leaves the step its time
// after it, and a server that never answers the password then ends the login with its error.
TEST(SshClientScriptedServerTest, TheLoginTimesOutButNotWhileTheUserTypes)
{
    constexpr int kStepMs = 1000;
    ScriptedSshServer server(ScriptedSshServer::PasswordAnswer::None);
    ASSERT_NE(server.port(), 0u);
    PumpedSshClient client(server.port());
    client.setUserName(QStringLiteral("tester"));
    client.setAuthenticationMethods(SshClient::AUTH_PASSWORD);
    client.setStepTimeout(std::chrono::milliseconds(kStepMs));
    bool answered = false;
    bool timedOutAtThePrompt = false;
    client.passwordPrompt = [&](QString& answer) {
        QElapsedTimer typing;
        typing.start();
        pumpUntil([&] { return typing.elapsed() > 2 * kStepMs; }, kWaitMs);
        timedOutAtThePrompt = client.checkTimeout();
        answer = QStringLiteral("typed slowly");
        answered = true;
        return true;
    };
    ASSERT_TRUE(client.open());
    ASSERT_TRUE(pumpUntil([&] { return answered || !client.active(); }, kWaitMs))
        << server.failure();
    EXPECT_FALSE(timedOutAtThePrompt);
    EXPECT_FALSE(client.checkTimeout()) << "the time at the prompt was counted";
    EXPECT_EQ(client.state(), SshClient::State::Authenticating);

    QElapsedTimer waiting;
    waiting.start();
    ASSERT_TRUE(pumpUntil([&] { return client.checkTimeout(); }, kWaitMs));
    EXPECT_GE(waiting.elapsed(), kStepMs / 2);
    EXPECT_TRUE(server.passwordHeard());
    EXPECT_EQ(client.errors, QList<int>{SSH_ERROR_AUTHENTICATION_FAILED});
    EXPECT_EQ(client.closed, 1);
}

} // namespace
