// The SSH client's parts that need no server: its version line, a peer that sends a broken one or
// stops answering, error codes, terminal modes, fingerprints, key file failures and the wiping of
// secrets.
#include "platform/MessagePump.h"
#include "platform/SecretWipe.h"
#include "platform/SshClient.h"
#include "platform/SshError.h"
#include "platform/SshPrivateKey.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace platform;

namespace {

// A client whose peer is the test: sent bytes are collected, received bytes are pushed.
class ScriptedSshClient : public SshClient
{
public:
    QByteArray sent;
    QList<int> errors;
    int closed = 0;

protected:
    void onSend(const QByteArray& raw) override { sent += raw; }
    void onError(int code) override { errors.append(code); }
    void onClosed() override { ++closed; }
};

TEST(SshClientTest, OpenSendsTheVersionLineAtOnce)
{
    ScriptedSshClient client;
    EXPECT_FALSE(client.active());
    ASSERT_TRUE(client.open());
    EXPECT_TRUE(client.active());
    EXPECT_EQ(client.state(), SshClient::State::Connecting);
    // One line, and nothing after it until the server's comes.
    EXPECT_TRUE(client.sent.startsWith("SSH-2.0-")) << client.sent.toStdString();
    EXPECT_EQ(client.sent.indexOf("\r\n"), client.sent.size() - 2) << client.sent.toStdString();
    EXPECT_FALSE(client.open()) << "a client opens once";
    EXPECT_FALSE(client.sendData("early")) << "no shell yet";

    // Closed by the owner: no events, and nothing more goes out.
    client.sent.clear();
    client.close();
    EXPECT_FALSE(client.active());
    EXPECT_EQ(client.state(), SshClient::State::Closed);
    EXPECT_TRUE(client.errors.isEmpty());
    EXPECT_EQ(client.closed, 0);
    EXPECT_TRUE(client.receiveData(100).isEmpty());
    EXPECT_TRUE(client.sent.isEmpty());
}

TEST(SshClientTest, ABrokenVersionLineFailsTheConnection)
{
    ScriptedSshClient client;
    ASSERT_TRUE(client.open());
    // The first protocol version only, which the client does not speak.
    client.putReceived("SSH-1.5-old\r\n");
    EXPECT_TRUE(client.receiveData(100).isEmpty());
    EXPECT_EQ(client.errors, QList<int>{SSH_ERROR_INVALID_IDENTIFICATION_STRING});
    EXPECT_EQ(client.lastError(), SSH_ERROR_INVALID_IDENTIFICATION_STRING);
    EXPECT_EQ(client.closed, 1);
    EXPECT_FALSE(client.active());
}

// The code tells the user which step failed; once the server has gone, that it went.
TEST(SshClientTest, ErrorCodesComeFromTheStepThatFailed)
{
    const struct
    {
        SshStep step;
        int code;
        int codeWhenLost;
    } cases[] = {
        {SshStep::VersionExchange, 1, 1},
        {SshStep::KeyExchange, 103, 103},
        {SshStep::HostKey, 109, 109},
        {SshStep::Login, 10, 110},
        {SshStep::Channel, 107, 110},
        {SshStep::Transfer, 222, 110},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(sshErrorAtStep(row.step, false), row.code) << int(row.step);
        EXPECT_EQ(sshErrorAtStep(row.step, true), row.codeWhenLost) << int(row.step);
    }
}

// A server that stops answering leaves the client waiting no longer than the step's time: the
// connection ends with the error of the step it was in, once, and only after the time.
TEST(SshClientTest, AStepThatRunsOutOfTimeEndsTheConnectionWithItsError)
{
    const struct
    {
        const char* what;
        QByteArray fromServer;
        int code;
    } cases[] = {
        {"no version line", "", SSH_ERROR_INVALID_IDENTIFICATION_STRING},
        {"half a version line", "SSH-2.0-Op", SSH_ERROR_INVALID_IDENTIFICATION_STRING},
        {"nothing after the version line", "SSH-2.0-OpenSSH_9.2\r\n", SSH_ERROR_KEY_EXCHANGE_FAILED},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ScriptedSshClient client;
        // Long enough that a loaded machine does not reach it before the first look.
        client.setStepTimeout(std::chrono::milliseconds(1500));
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(client.open());
        client.putReceived(row.fromServer);
        EXPECT_TRUE(client.receiveData(100).isEmpty());
        EXPECT_FALSE(client.checkTimeout()) << "before its time";
        EXPECT_TRUE(client.errors.isEmpty());
        ASSERT_TRUE(pumpUntil([&] { return client.checkTimeout(); }, 10000));
        EXPECT_GE(clock.elapsed(), 1500);
        EXPECT_EQ(client.errors, QList<int>{row.code});
        EXPECT_EQ(client.closed, 1);
        EXPECT_FALSE(client.active());
        EXPECT_FALSE(client.checkTimeout()) << "ended once";
        EXPECT_EQ(client.errors.size(), 1);
    }
}

TEST(SshClientTest, TerminalModesAreEncodedAsThePtyRequestCarriesThem)
{
    SshTerminalInfo terminal;
    terminal.setMode(SshTerminalInfo::kOnocr, 1);
    terminal.setMode(SshTerminalInfo::kVerase, 8);
    terminal.setMode(SshTerminalInfo::kVerase, 127); // replaces the earlier value
    terminal.setMode(0, 5);                          // would end the list early: left out
    EXPECT_EQ(terminal.encodedModes(), QByteArray::fromHex("4a00000001"
                                                           "030000007f"
                                                           "00"));
    EXPECT_EQ(SshTerminalInfo().encodedModes(), QByteArray(1, '\0'));
}

TEST(SshClientTest, FingerprintIsUnpaddedBase64OfTheSha256)
{
    SshHostKey key;
    key.blob = QByteArray();
    key.sha256 = QCryptographicHash::hash(key.blob, QCryptographicHash::Sha256);
    EXPECT_EQ(key.fingerprint(), "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
}

TEST(SshClientTest, KeyFilesThatHoldNoUsableKeyAreRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const QString& name, const QByteArray& contents) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    };
    const struct
    {
        QString file;
        int code;
    } cases[] = {
        {folder.filePath("missing"), SSH_ERROR_FILE_READ_ERROR},
        {write("public", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB user@host\n"),
         SSH_ERROR_NO_PRIVATE_KEY},
        {write("damaged", "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n"
                          "-----END OPENSSH PRIVATE KEY-----\n"),
         SSH_ERROR_INVALID_PRIVATE_KEY},
        {write("damaged-pem", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n"
                              "-----END RSA PRIVATE KEY-----\n"),
         SSH_ERROR_INVALID_PRIVATE_KEY},
    };
    for (const auto& row : cases) {
        SshPrivateKey key;
        EXPECT_EQ(key.load(row.file, QStringLiteral("phrase")), row.code)
            << row.file.toStdString();
        EXPECT_FALSE(key.isLoaded());
        EXPECT_TRUE(key.passphrase().isEmpty());
    }
}

TEST(SshClientTest, WipingASecretLeavesTextsItSharesWithAndStaticTextAlone)
{
    QByteArray original("secret");
    QByteArray shared = original;
    wipeSecret(shared);
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(original, "secret");

    QByteArray own = ownedCopy(original);
    EXPECT_NE(own.constData(), original.constData());
    wipeSecret(own);
    EXPECT_EQ(original, "secret");

    // Static text lives in read-only memory: released, never written.
    QString literal = QStringLiteral("static");
    wipeSecret(literal);
    EXPECT_TRUE(literal.isEmpty());
    QByteArray raw = QByteArray::fromRawData("raw", 3);
    wipeSecret(raw);
    EXPECT_TRUE(raw.isEmpty());
}

} // namespace
