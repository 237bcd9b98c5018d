// Ddexec against the real program: Termora started offscreen with a session to the Hercules
// 3270 console (its fixed logo screen), driven by the ddexec program over DDE: the screen and
// its items requested, keys executed, text poked into the screen, an advise loop on the screen,
// and every exit code of a failed run.
#include "common/RegistryAccess.h"
#include "platform/DdeClient.h"
#include "platform/DdeCodes.h"
#include "platform/DdeMessage.h"
#include "platform/DdeServer.h"
#include "platform/MessagePump.h"
#include "platform/ProfileStore.h"
#include "tests/peers/HerculesConsole.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/EnvironmentGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace dde = platform::dde;

namespace {

struct DdexecRun
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

const QString kLogoRow1 = QStringLiteral(" TEST 3270 PEER").leftJustified(80);
const QString kLogoRow2 = QStringLiteral(" LINE TWO").leftJustified(80);

class DdexecPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (HerculesConsole::program().isEmpty())
            GTEST_FAIL() << "hercules (package hercules) is not installed";
        const QString env = PeerProcess::find(QStringLiteral("env"));
        ASSERT_FALSE(env.isEmpty());
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(host.start("@SBA 0,0\nTEST 3270 PEER\n@NL\nLINE TWO\n"))
            << host.describe().toStdString();

        // The user's folders, private to the test; the runtime folder closed to others.
        for (const char* name : {"config", "data", "home", "run", "empty-run"})
            ASSERT_TRUE(QDir().mkpath(Path(name)));
        QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                       QStringLiteral("XDG_CONFIG_HOME=") + Path("config"),
                       QStringLiteral("XDG_DATA_HOME=") + Path("data"),
                       QStringLiteral("XDG_RUNTIME_DIR=") + Path("run"),
                       QStringLiteral("HOME=") + Path("home")};
        QStringList arguments {QStringLiteral("-C"), Path("home")};
        arguments << environment << QStringLiteral(DDEXEC_TERMORA_PROGRAM)
                  << QStringLiteral("Termora") << QStringLiteral("127.0.0.1")
                  << QString::number(host.port());
        ASSERT_TRUE(termora.start(env, arguments)) << termora.describe().toStdString();

        // Ready once the session shows the logo.
        const bool ready = platform::pumpUntil(
            [&] {
                const DdexecRun run = Ddexec({"session#1", "request", "/E", "", "R1"});
                return run.exitCode == 0 && run.output == kLogoRow1.toLatin1() + '\n';
            },
            kWaitMs);
        ASSERT_TRUE(ready) << termora.describe().toStdString() << "\n"
                           << host.describe().toStdString();
    }

    QString Path(const char* name) const
    {
        return root.path() + QLatin1Char('/') + QLatin1String(name);
    }

    // Runs ddexec in the test's folders (another runtime folder when given).
    DdexecRun Ddexec(const QStringList& arguments, const QString& runtime = QString(),
                     std::function<void()> childSetUp = {})
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment)
            variables.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        if (!runtime.isEmpty())
            variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process.setProcessEnvironment(variables);
        if (childSetUp)
            process.setChildProcessModifier(childSetUp);
        process.start(QStringLiteral(DDEXEC_PROGRAM), arguments);
        DdexecRun run;
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = process.readAllStandardOutput();
        run.errors = process.readAllStandardError();
        return run;
    }

    // The answer printed on standard output, without the line end that ends it.
    QByteArray Request(const char* topic, const char* item)
    {
        const DdexecRun run = Ddexec({topic, "request", "/E", "", item});
        EXPECT_EQ(run.exitCode, 0) << item;
        EXPECT_TRUE(run.output.endsWith('\n')) << item;
        EXPECT_TRUE(run.errors.isEmpty()) << item << ": " << run.errors.constData();
        return run.output.chopped(run.output.endsWith('\n') ? 1 : 0);
    }

    QTemporaryDir root;
    HerculesConsole host;
    PeerProcess termora;
    QStringList environment;
};

} // namespace

TEST_F(DdexecPeerTest, RequestsReadTheScreenAndItsItems)
{
    const QByteArray screen = Request("session#1", "PS");
    EXPECT_EQ(screen, (kLogoRow1 + kLogoRow2 + QString(22 * 80, u' ')).toLatin1());
    // The session's own topic is its profile's name, "host:port".
    EXPECT_EQ(Request(QStringLiteral("127.0.0.1:%1").arg(host.port()).toLatin1().constData(), "R2"),
              kLogoRow2.toLatin1());
    const struct
    {
        const char* topic;
        const char* item;
        QByteArray expected;
    } cases[] = {
        {"session#1", "Rows", "24"},
        {"session#1", "columns", "80"},
        {"session#1", "Cursor", "1"},
        {"session#1", "Keyboard", "Clear"},
        {"session#1", "F1", QStringLiteral("TEST 3270 PEER").leftJustified(79).toLatin1()},
        {"session#1", "F2P", QStringLiteral("LINE TWO").leftJustified(79 + 22 * 80).toLatin1()},
        {"session#1", "P81L6", " LINE "},
        {"SYSTEM", "sessions", "1"},
        {"SYSTEM", "ActiveSession", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Request(c.topic, c.item), c.expected) << c.topic << " " << c.item;

    // Into a user environment variable: the persistent user environment holds it.
    EXPECT_EQ(Ddexec({"session#1", "request", "/E", "SCREEN ROW", "R1"}).exitCode, 0);
    EnvironmentGuard config("XDG_CONFIG_HOME", Path("config"));
    platform::ProfileStore::reset();
    QString stored;
    EXPECT_TRUE(RegReadString(RegistryRoot::CurrentUser, QStringLiteral("Environment"),
                              QStringLiteral("SCREEN ROW"), stored));
    EXPECT_EQ(stored, kLogoRow1);
    platform::ProfileStore::reset();
}

TEST_F(DdexecPeerTest, KeysAndPokesDriveTheSession)
{
    // The logo is protected: typing there is refused.
    EXPECT_EQ(Ddexec({"session#1", "poke", "Keystroke", "HELLO"}).exitCode,
              int(dde::DMLERR_NOTPROCESSED & 0xFF));
    // Clear goes to the host, which never answers; Reset frees the keyboard on the now
    // unformatted screen, where the poked text lands.
    EXPECT_EQ(Ddexec({"session#1", "execute", "key", "Clear"}).exitCode, 0);
    EXPECT_EQ(Request("session#1", "Keyboard"), QByteArray("Locked"));
    EXPECT_EQ(Ddexec({"session#1", "Reset"}).exitCode, 0);
    EXPECT_EQ(Request("session#1", "Keyboard"), QByteArray("Clear"));
    EXPECT_EQ(Ddexec({"session#1", "poke", "Keystroke", "HELLO"}).exitCode, 0);
    EXPECT_EQ(Request("session#1", "P1L5"), QByteArray("HELLO"));
    EXPECT_EQ(Request("session#1", "Cursor"), QByteArray("6"));
    EXPECT_EQ(Ddexec({"session#1", "poke", "Cursor", "81"}).exitCode, 0);
    EXPECT_EQ(Request("session#1", "Cursor"), QByteArray("81"));
    EXPECT_EQ(Ddexec({"session#1", "poke", "Keystroke", "ROW", "2"}).exitCode, 0);
    EXPECT_EQ(Request("session#1", "R2"), QStringLiteral("ROW 2").leftJustified(80).toLatin1());
    // With # as the escape character, #E is Enter: the host has the keyboard again.
    EXPECT_EQ(Ddexec({"session#1", "poke", "EscChar", "#"}).exitCode, 0);
    EXPECT_EQ(Ddexec({"session#1", "poke", "Keystroke", "#E"}).exitCode, 0);
    EXPECT_EQ(Request("session#1", "Keyboard"), QByteArray("Locked"));
}

TEST_F(DdexecPeerTest, AnAdviseLoopSeesTheScreenChange)
{
    EnvironmentGuard runtime("XDG_RUNTIME_DIR", Path("run"));
    platform::DdeClient client;
    ASSERT_EQ(client.Connect(QStringLiteral("Termora"), QStringLiteral("session#1")), 0u);
    ASSERT_EQ(client.StartAdvise(QStringLiteral("PS"), dde::CF_TEXT), 0u);
    // The topic has its one conversation: ddexec is refused on it meanwhile.
    EXPECT_EQ(Ddexec({"session#1", "request", "/E", "", "Rows"}).exitCode,
              int(dde::DMLERR_NO_CONV_ESTABLISHED & 0xFF));

    ASSERT_EQ(client.Execute(QByteArray("Clear", 6), dde::CF_TEXT), 0u);
    QString item;
    QByteArray data;
    ASSERT_TRUE(client.WaitForAdvise(int(kWaitMs), item, data));
    EXPECT_EQ(item, QStringLiteral("PS"));
    EXPECT_EQ(data, QByteArray(1920, ' ') + '\0');

    ASSERT_EQ(client.StopAdvise(QStringLiteral("PS"), dde::CF_TEXT), 0u);
    client.Disconnect();
    EXPECT_EQ(Request("session#1", "Rows"), QByteArray("24"));
}

// Every way a run fails, as its exit code (the low byte of the DDE error), nothing on standard
// output and one line on standard error that says what went wrong.
TEST_F(DdexecPeerTest, ExitCodesAndMessagesOfFailedRuns)
{
    const QByteArray refusedCommand = " (unknown command or key name, or the session cannot do "
                                      "it now)\n";
    const struct
    {
        const char* name;
        QStringList arguments;
        const char* runtime;
        std::uint32_t error;
        QByteArray told;
    } cases[] = {
        {"no server", {"SYSTEM", "request", "/E", "", "sessions"}, "empty-run",
         dde::DMLERR_NO_CONV_ESTABLISHED,
         "ddexec: Termora is not running for this user (no DDE server answered; XDG_RUNTIME_DIR "
         "must be the one Termora runs with)\n"},
        {"unknown topic", {"NOSUCH", "execute", "Enter"}, nullptr,
         dde::DMLERR_NO_CONV_ESTABLISHED,
         "ddexec: Termora has no session with the topic \"NOSUCH\", or another program holds "
         "its conversation\n"},
        {"unknown key", {"session#1", "execute", "NoSuchKey"}, nullptr,
         dde::DMLERR_NOTPROCESSED,
         "ddexec: Termora refused the command \"NoSuchKey\" on the topic \"session#1\""
             + refusedCommand},
        {"unknown profile", {"SYSTEM", "connect", "NOSUCH"}, nullptr, dde::DMLERR_NOTPROCESSED,
         "ddexec: Termora refused the command \"connect NOSUCH\" on the topic \"SYSTEM\""
             + refusedCommand},
        {"cursor outside", {"session#1", "poke", "Cursor", "1921"}, nullptr,
         dde::DMLERR_NOTPROCESSED,
         "ddexec: Termora refused to set the item \"Cursor\" on the topic \"session#1\" to "
         "\"1921\"\n"},
        {"unknown item", {"session#1", "request", "/E", "", "R25"}, nullptr,
         dde::DMLERR_NOTPROCESSED,
         "ddexec: Termora has no item \"R25\" on the topic \"session#1\"\n"},
        {"range past the screen", {"session#1", "request", "/E", "", "P1920L2"}, nullptr,
         dde::DMLERR_NOTPROCESSED,
         "ddexec: Termora has no item \"P1920L2\" on the topic \"session#1\"\n"},
        {"nothing on SYSTEM", {"SYSTEM", "poke", "Cursor", "1"}, nullptr,
         dde::DMLERR_NOTPROCESSED,
         "ddexec: Termora refused to set the item \"Cursor\" on the topic \"SYSTEM\" to "
         "\"1\"\n"},
    };
    for (const auto& c : cases) {
        const DdexecRun run =
            Ddexec(c.arguments, c.runtime ? Path(c.runtime) : QString());
        EXPECT_EQ(run.exitCode, int(c.error & 0xFF)) << c.name;
        EXPECT_TRUE(run.output.isEmpty()) << c.name;
        EXPECT_EQ(run.errors, c.told) << c.name;
    }
    // The usage, for no arguments and for --help, with the exit code of a topic that is none.
    for (const QStringList& arguments : {QStringList(), QStringList {"--help"}}) {
        const DdexecRun run = Ddexec(arguments);
        EXPECT_EQ(run.exitCode, int(dde::DMLERR_NO_CONV_ESTABLISHED & 0xFF));
        EXPECT_TRUE(run.errors.startsWith("Usage: ddexec TOPIC COMMAND...\n"))
            << run.errors.constData();
    }
}

// A server of the service that takes the conversation and then never answers: ddexec gives up
// after its ten seconds with the execute's time-out.
TEST_F(DdexecPeerTest, ExitCodeOfATimeOut)
{
    const QByteArray path = QFile::encodeName(
        Path("run") + QStringLiteral("/Orvane-Termora/")
        + platform::DdeServer::EndpointName(QStringLiteral("Termora"), 999999));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::thread silent([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        char buffer[4096];
        QByteArray received;
        bool answered = false;
        for (;;) {
            const ssize_t got = ::read(peer, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            received.append(buffer, got);
            platform::DdeMessage message;
            qsizetype used = 0;
            if (!answered
                && platform::DdeMessage::Decode(received, message, used)
                    == platform::DdeMessage::State::Complete) {
                platform::DdeMessage reply;
                reply.kind = platform::DdeMessage::Reply;
                reply.id = message.id;
                reply.value = 1;
                reply.second = message.second;
                const QByteArray bytes = reply.Encode();
                answered = ::write(peer, bytes.constData(), size_t(bytes.size())) > 0;
            }
        }
        ::close(peer);
    });
    const DdexecRun run = Ddexec({"session#1", "execute", "Enter"});
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    silent.join();
    ::unlink(path.constData());
    EXPECT_EQ(run.exitCode, int(dde::DMLERR_EXECACKTIMEOUT & 0xFF));
    // The real server was never asked: its keyboard is still free.
    EXPECT_EQ(Request("session#1", "Keyboard"), QByteArray("Clear"));
}

// Another user reaches no conversation: ddexec run under another user id finds no server.
TEST_F(DdexecPeerTest, AnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";
    ASSERT_EQ(::chmod(root.path().toLocal8Bit().constData(), 0755), 0);
    const DdexecRun run = Ddexec({"SYSTEM", "request", "/E", "", "sessions"}, QString(), [] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
    });
    EXPECT_EQ(run.exitCode, int(dde::DMLERR_NO_CONV_ESTABLISHED & 0xFF));
    EXPECT_EQ(Request("SYSTEM", "sessions"), QByteArray("1"));
}
