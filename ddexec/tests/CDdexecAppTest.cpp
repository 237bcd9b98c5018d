// The runner's command line, its transactions and deliveries against a DDE server on the GUI
// thread (the runner works on a worker thread, as its own process would).
#include "ddexec/CDdexecApp.h"

#include "common/RegistryAccess.h"
#include "platform/DdeCodes.h"
#include "platform/DdeServer.h"
#include "platform/MessagePump.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/Patience.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace dde = platform::dde;
using Verb = DdexecCommand::Verb;
using Delivery = DdexecCommand::Delivery;

// Only ParseCommandLine runs here, so no server is needed. Each row checks every field of the
// command, including those its verb does not use: an execute must leave data empty and delivery at
// Clipboard.
TEST(DdexecCommandLineTest, VerbsOperandsAndRequestOptions)
{
    struct Case
    {
        QStringList arguments;
        Verb verb;
        QString text;
        QString data;
        Delivery delivery;
        QString variable;
    };
    // QString's == treats a null and an empty string as equal, so these rows do not tell one from
    // the other.
    const QString empty;
    // Operands after the verb are joined with one blank each, which is why "a", "", "b" becomes
    // "a", two blanks, "b". An operand that itself holds a blank gets double quotes in the text or
    // data, but a variable name after /E is taken as it stands.
    const std::vector<Case> cases {
        // Any other verb is passed through: the whole command text is executed.
        {{"SYSTEM", "connect", "HOSTA"}, Verb::Execute, "connect HOSTA", empty,
         Delivery::Clipboard, empty},
        {{"A", "execute", "key", "Enter"}, Verb::Execute, "key Enter", empty,
         Delivery::Clipboard, empty},
        {{"A", "EXECUTE", "my macro"}, Verb::Execute, "\"my macro\"", empty,
         Delivery::Clipboard, empty},
        {{"A", "poke", "Cursor", "81"}, Verb::Poke, "Cursor", "81", Delivery::Clipboard, empty},
        {{"A", "poke", "Keystroke", "LOGON@E"}, Verb::Poke, "Keystroke", "LOGON@E",
         Delivery::Clipboard, empty},
        {{"A", "poke", "Keystroke", "two words"}, Verb::Poke, "Keystroke", "\"two words\"",
         Delivery::Clipboard, empty},
        // An empty word adds a blank: a run of blanks, or one at the start of the data.
        {{"A", "poke", "Keystroke", "a", "", "b"}, Verb::Poke, "Keystroke", "a  b",
         Delivery::Clipboard, empty},
        {{"A", "poke", "Keystroke", "", "abc"}, Verb::Poke, "Keystroke", " abc",
         Delivery::Clipboard, empty},
        // A script path with blanks arrives quoted, as the script's argument splitting reads it.
        {{"SYSTEM", "script", "/home/me/my scripts/logon.scr", "alice"}, Verb::Execute,
         "script \"/home/me/my scripts/logon.scr\" alice", empty, Delivery::Clipboard, empty},
        {{"A", "poke", "Cursor"}, Verb::Poke, "Cursor", empty, Delivery::Clipboard, empty},
        {{"A", "request", "PS"}, Verb::Request, "PS", empty, Delivery::Clipboard, empty},
        {{"A", "request", "/c", "PS"}, Verb::Request, "PS", empty, Delivery::Clipboard, empty},
        {{"A", "request", "/E", "SCREEN", "PS"}, Verb::Request, "PS", empty,
         Delivery::Environment, "SCREEN"},
        {{"A", "request", "/e", "MY VAR", "PS"}, Verb::Request, "PS", empty,
         Delivery::Environment, "MY VAR"},
        // Two blanks after /E: the name is empty, the answer goes to standard output.
        {{"A", "request", "/E", "", "PS"}, Verb::Request, "PS", empty, Delivery::StandardOutput,
         empty},
        // Another letter after the slash is part of the item.
        {{"A", "request", "/X", "PS"}, Verb::Request, "/X PS", empty, Delivery::Clipboard, empty},
        // Options only in an operand longer than 2 characters.
        {{"A", "request", "/E"}, Verb::Request, "/E", empty, Delivery::Clipboard, empty},
        // No arguments: an empty execute on an empty topic.
        {{}, Verb::Execute, empty, empty, Delivery::Clipboard, empty},
    };
    for (const Case& c : cases) {
        // Joined with a bar, so a failing row still shows where words begin and end: an empty word
        // appears as two bars in a row.
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        const DdexecCommand command = CDdexecApp::ParseCommandLine(c.arguments);
        // value(0) gives an empty string for the row without arguments, where at(0) would be out
        // of range.
        EXPECT_EQ(command.topic, c.arguments.value(0));
        EXPECT_EQ(command.verb, c.verb);
        EXPECT_EQ(command.text, c.text);
        EXPECT_EQ(command.data, c.data);
        EXPECT_EQ(command.delivery, c.delivery);
        EXPECT_EQ(command.variable, c.variable);
    }
}

namespace {

// A server of "Termora" that accepts the topic "A" and answers as the test says.
class DdexecRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtimeDir.isValid());
        // A fatal failure here keeps the test body from running, so no run is judged against a
        // server that was never registered.
        ASSERT_TRUE(server.Register(QStringLiteral("Termora")));
    }

    // Runs the runner with the arguments on a worker thread; its result.
    std::uint32_t Run(const QStringList& arguments, int timeoutMs = 2000)
    {
        // Atomic because the worker sets it while this thread polls it. The result needs no such
        // care: it is read only after join.
        std::atomic<bool> done {false};
        std::uint32_t result = 0xFFFFFFFF;
        std::thread worker([&] {
            CDdexecApp app(timeoutMs, output, errors);
            app.InitInstance(arguments);
            result = app.ExitInstance();
            done = true;
        });
        // This thread has to keep handling events while the runner waits, because the server
        // answers on it; calling the runner directly would block the very thread its answer comes
        // from.
        pumpDone = platform::pumpUntil([&] { return done.load(); }, 3 * kPatience);
        worker.join();
        return result;
    }

    QByteArray Output() { return TakeAll(output); }
    QByteArray Errors() { return TakeAll(errors); }

    // What the file holds; it is emptied.
    static QByteArray TakeAll(std::FILE* file)
    {
        // The runner wrote through this same stream, and C requires a flush or a repositioning
        // between writing and reading it.
        std::fflush(file);
        std::rewind(file);
        QByteArray bytes(4096, '\0');
        bytes.resize(qsizetype(std::fread(bytes.data(), 1, size_t(bytes.size()), file)));
        // Back to the start before the cut: otherwise the next run would write at the old offset,
        // and after a line of 20 bytes its text would follow 20 zero bytes.
        std::rewind(file);
        [[maybe_unused]] const int cut = ::ftruncate(::fileno(file), 0);
        return bytes;
    }

    // The order of these members matters. The folder must exist before the guard takes its path,
    // and the server comes after the environment and after the seen and answer members its handler
    // uses, so it is also destroyed before them.
    QTemporaryDir m_runtimeDir;
    EnvironmentGuard m_runtime {"XDG_RUNTIME_DIR", m_runtimeDir.path()};
    ConfigSandbox config;
    std::FILE* output = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    // Holds every transaction the handler gets, connects included, so a test that counts commands
    // has to filter by type.
    std::vector<platform::DdeTransaction> seen;
    std::function<platform::DdeAnswer(const platform::DdeTransaction&)> answer;
    // Connects are decided here by topic alone and never reach the test's answer function. A run
    // on "B" is therefore refused whatever the test would answer, and without an answer function
    // other transactions get a default DdeAnswer.
    platform::DdeServer server {[this](const platform::DdeTransaction& t) {
        seen.push_back(t);
        platform::DdeAnswer a;
        if (t.type == dde::XTYP_CONNECT)
            a.value = t.topic == QStringLiteral("A");
        else if (answer)
            a = answer(t);
        return a;
    }};
    bool pumpDone = false;

public:
    // Each Run has joined its worker by now, so nothing writes to the two files any more.
    ~DdexecRunTest() override
    {
        std::fclose(output);
        std::fclose(errors);
    }
};

} // namespace

// The zero is part of the data sent: "key Enter" is 9 characters and arrives as 10 bytes, and a
// poke without data still sends one byte. The accented letter, two bytes in UTF-8, goes out as the
// single byte E9.
TEST_F(DdexecRunTest, ExecuteAndPokeSendAnsiTextWithItsZero)
{
    answer = [](const platform::DdeTransaction&) {
        platform::DdeAnswer a;
        a.value = dde::DDE_FACK;
        return a;
    };
    EXPECT_EQ(Run({"A", "execute", "key", "Enter"}), 0u);
    EXPECT_EQ(Run({"A", "poke", "Cursor", "81"}), 0u);
    EXPECT_EQ(Run({"A", "poke", "Keystroke"}), 0u);
    // The second word is no known verb, so it is itself the command text to execute.
    EXPECT_EQ(Run({"A", QString::fromUtf8("caf\xC3\xA9")}), 0u);
    // Each Run overwrites pumpDone, so this speaks for the last run only.
    ASSERT_TRUE(pumpDone);
    std::vector<platform::DdeTransaction> sent;
    for (const auto& t : seen)
        if (t.type == dde::XTYP_EXECUTE || t.type == dde::XTYP_POKE)
            sent.push_back(t);
    // Fatal, because the lines below index the four entries.
    ASSERT_EQ(sent.size(), 4u);
    // The explicit size keeps the final zero; built from the literal alone, the array would end
    // before it.
    EXPECT_EQ(sent[0].data, QByteArray("key Enter\0", 10));
    EXPECT_EQ(sent[0].format, dde::CF_TEXT);
    EXPECT_EQ(sent[1].item, QStringLiteral("Cursor"));
    EXPECT_EQ(sent[1].data, QByteArray("81\0", 3));
    EXPECT_EQ(sent[2].data, QByteArray("\0", 1));
    EXPECT_EQ(sent[3].data, QByteArray("caf\xE9\0", 5));
}

TEST_F(DdexecRunTest, RequestAnswersGoWhereTheCommandSays)
{
    answer = [](const platform::DdeTransaction& t) {
        platform::DdeAnswer a;
        // The 17 bytes are 9 of text, a zero at index 9 and 7 more after it. The runner must stop
        // at the zero, so only the first 9 may be delivered.
        if (t.type == dde::XTYP_REQUEST && t.item == QStringLiteral("PS"))
            a.data = QByteArray("LOGON %d\xE9\0garbage", 17);
        return a;
    };
    const QString expected = QString::fromUtf8("LOGON %d\xC3\xA9");

    EXPECT_EQ(Run({"A", "request", "PS"}), 0u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    EXPECT_EQ(Run({"A", "request", "/E", "SCREEN", "PS"}), 0u);
    QString stored;
    // Delivery to a variable has two effects: the stored Environment key of the current user and
    // the running process's own environment. The second can be seen here because the runner is a
    // thread of this process.
    EXPECT_TRUE(RegReadString(RegistryRoot::CurrentUser, QStringLiteral("Environment"),
                              QStringLiteral("SCREEN"), stored));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(qEnvironmentVariable("SCREEN"), expected);

    EXPECT_EQ(Run({"A", "request", "/E", "MY VAR", "PS"}), 0u);
    EXPECT_EQ(qEnvironmentVariable("MY VAR"), expected);

    // Standard output gets the text unchanged, not used as a format, as a line.
    EXPECT_EQ(Run({"A", "request", "/E", "", "PS"}), 0u);
    // The line is written in the locale's 8-bit encoding, so the expected text is converted the
    // same way.
    EXPECT_EQ(Output(), expected.toLocal8Bit() + '\n');
    EXPECT_EQ(Errors(), QByteArray());

    // A failed request delivers an empty text: the variable is deleted.
    EXPECT_EQ(Run({"B", "request", "/E", "SCREEN", "PS"}), dde::DMLERR_NO_CONV_ESTABLISHED);
    // The earlier run stored SCREEN, so this shows a deletion and not just a value that was never
    // there.
    EXPECT_FALSE(RegReadString(RegistryRoot::CurrentUser, QStringLiteral("Environment"),
                               QStringLiteral("SCREEN"), stored));
    EXPECT_FALSE(qEnvironmentVariableIsSet("SCREEN"));
    // The process environment outlives the fixture; SCREEN is already gone through the failed
    // request.
    qunsetenv("MY VAR");
}

// Each row pairs what the server returns, and how late, with the runner's result and its exact
// message. A timeout has its own code for execute, poke and request, though the message is the
// same.
TEST_F(DdexecRunTest, ResultsOfRefusedBusyAndSlowTransactions)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        std::uint32_t value;
        int delayMs;
        std::uint32_t expected;
        const char* told; // the line on standard error
    };
    const std::vector<Case> cases {
        // This server takes no SYSTEM conversation: as if no Termora ran.
        {"unknown topic", {"B", "execute", "x"}, dde::DDE_FACK, 0,
         dde::DMLERR_NO_CONV_ESTABLISHED,
         "ddexec: Termora is not running for this user (no DDE server answered; XDG_RUNTIME_DIR "
         "must be the one Termora runs with)\n"},
        {"refused execute", {"A", "execute", "x"}, 0, 0, dde::DMLERR_NOTPROCESSED,
         "ddexec: Termora refused the command \"x\" on the topic \"A\" (unknown command or key "
         "name, or the session cannot do it now)\n"},
        {"busy execute", {"A", "script", "x"}, dde::DDE_FBUSY, 0, dde::DMLERR_BUSY,
         "ddexec: Termora is busy: the topic \"A\" took no transaction\n"},
        {"refused poke", {"A", "poke", "Cursor", "0"}, 0, 0, dde::DMLERR_NOTPROCESSED,
         "ddexec: Termora refused to set the item \"Cursor\" on the topic \"A\" to \"0\"\n"},
        {"request without data", {"A", "request", "/E", "", "X"}, 0, 0,
         dde::DMLERR_NOTPROCESSED, "ddexec: Termora has no item \"X\" on the topic \"A\"\n"},
        {"slow execute", {"A", "execute", "x"}, dde::DDE_FACK, 600, dde::DMLERR_EXECACKTIMEOUT,
         "ddexec: Termora did not answer on the topic \"A\" within 0.2 seconds\n"},
        {"slow poke", {"A", "poke", "Cursor", "1"}, dde::DDE_FACK, 600,
         dde::DMLERR_POKEACKTIMEOUT,
         "ddexec: Termora did not answer on the topic \"A\" within 0.2 seconds\n"},
        {"slow request", {"A", "request", "/E", "", "PS"}, 0, 600, dde::DMLERR_DATAACKTIMEOUT,
         "ddexec: Termora did not answer on the topic \"A\" within 0.2 seconds\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = [&](const platform::DdeTransaction& t) {
            const bool transaction = t.type == dde::XTYP_EXECUTE || t.type == dde::XTYP_POKE
                || t.type == dde::XTYP_REQUEST;
            // The sleep blocks the server's thread for 600 ms, three times the runner's limit.
            // Connects are not delayed, so the time runs out in the transaction under test and not
            // while the conversation is being opened.
            if (c.delayMs && transaction)
                QThread::msleep(c.delayMs);
            platform::DdeAnswer a;
            a.value = c.value;
            return a;
        };
        // 200 ms is also the "0.2 seconds" in the expected messages; change both together.
        const std::uint32_t result = Run(c.arguments, 200);
        EXPECT_EQ(result, c.expected);
        // A process exit status keeps only 8 bits, so a failure code whose low byte is 0 must not
        // come out as success.
        EXPECT_NE(CDdexecApp::ExitStatus(result), 0);
        EXPECT_EQ(Errors(), QByteArray(c.told));
        // Two of the rows ask for standard output; a failed request must not leave even an empty
        // line there.
        EXPECT_EQ(Output(), QByteArray());
    }
    // With no server left, topic "A" gives the same result as the refused topic "B" did.
    server.Unregister();
    EXPECT_EQ(Run({"A", "execute", "x"}), dde::DMLERR_NO_CONV_ESTABLISHED);
}

// No arguments, or "--help" alone: the usage on standard error and no transaction, with the exit
// code a topic that names no conversation gives.
TEST_F(DdexecRunTest, TheUsageInsteadOfATransaction)
{
    for (const QStringList& arguments : {QStringList(), QStringList {"--help"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // An empty list still parses as a plain execute, as the first test shows, so the usage has
        // to come from the run itself.
        EXPECT_EQ(Run(arguments), dde::DMLERR_NO_CONV_ESTABLISHED);
        const QByteArray told = Errors();
        EXPECT_TRUE(told.startsWith("Usage: ddexec TOPIC COMMAND...\n")) << told.constData();
        EXPECT_TRUE(told.contains("request /E NAME ITEM")) << told.constData();
        EXPECT_EQ(Output(), QByteArray());
    }
    // Not even a connect may have reached the server.
    EXPECT_TRUE(seen.empty());
}
