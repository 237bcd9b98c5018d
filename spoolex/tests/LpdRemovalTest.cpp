// LPD remove requests (RFC 1179 command 5) over loopback: who may remove which jobs, from which
// host.
#include "spoolex/CPrintJob.h"
#include "spoolex/tests/LpdExchangeFixture.h"
#include "spoolex/tests/LpdTestClient.h"
#include "spoolex/tests/SpoolTestBed.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace lpdtest;

using SourcePort = LpdTestClient::SourcePort;

// A remove request, what the server answers, and the jobs left; from a port any user may open,
// or from a privileged one (which only the superuser may open: such a case needs the test to
// run as root).
struct RemovalCase
{
    const char* name;
    QByteArray command;
    QByteArray answer;
    QList<int> left;
    SourcePort from = SourcePort::Any;
};

class LpdRemovalTest : public LpdExchangeFixture
{
protected:
    LpdRemovalTest()
    {
        add("001", "bob");
        add("002", "alice");
        add("003", "bob");
    }
    // A job of the user sent from the host (this machine by default).
    void add(const QByteArray& number, const QByteArray& user, QByteArray host = QByteArray())
    {
        if (host.isEmpty())
            host = QSysInfo::machineHostName().toLatin1();
        const QString control = QStringLiteral("cfA%1client").arg(QString::fromLatin1(number));
        const QString data = QStringLiteral("dfA%1client").arg(QString::fromLatin1(number));
        QByteArray lines = controlFor(data.toLatin1(), user);
        lines.replace("Hclient\n", "H" + host + "\n");
        SpoolTestBed::spool(lp, control, lines, {{data, "x"}});
        // Printed and kept: no request is with the printer thread.
        if (CPrintJob* job = bed.app->AddJob(QStringLiteral("lp"), control, false))
            job->SetRequestPending(false);
        bed.app->submitted.clear();
    }
    QList<int> remaining() const
    {
        QList<int> numbers;
        for (const auto& [number, job] : lp->Jobs())
            numbers.append(job->JobNumber());
        return numbers;
    }
};

TEST_F(LpdRemovalTest, FollowsTheRulesOfRfc1179)
{
    const QByteArray dequeued1 = "dfA001client dequeued\ncfA001client dequeued\n";
    const QByteArray dequeued3 = "dfA003client dequeued\ncfA003client dequeued\n";
    const RemovalCase cases[] = {
        {"superuser in capitals removes every job", "\x05lp ROOT -\n",
         dequeued1 + "dfA002client dequeued\ncfA002client dequeued\n" + dequeued3, {},
         SourcePort::Privileged},
        {"a user's '-' removes only that user's jobs", "\x05lp bob -\n", dequeued1 + dequeued3,
         {2}},
        {"a user naming another user", "\x05lp bob alice\n", "User alice permission denied\n",
         {1, 2, 3}},
        {"a user naming their own name", "\x05lp bob bob\n", dequeued1 + dequeued3, {2}},
        {"user names compare with case", "\x05lp Bob -\n", "", {1, 2, 3}},
        {"another user's job number", "\x05lp bob 2\n", "Job number 2 permission denied\n",
         {1, 2, 3}},
        {"own job number", "\x05lp bob 1\n", dequeued1, {2, 3}},
        {"unknown job number", "\x05lp bob 9\n", "Job number 9 not found\n", {1, 2, 3}},
        {"several items", "\x05lp bob 1 2 9\n",
         dequeued1 + "Job number 2 permission denied\nJob number 9 not found\n", {2, 3}},
        {"superuser removes another user's job", "\x05lp root 2\n",
         "dfA002client dequeued\ncfA002client dequeued\n", {1, 3}, SourcePort::Privileged},
        {"a number starting with 0 is a user name", "\x05lp root 02\n", "", {1, 2, 3},
         SourcePort::Privileged},
        // Any user of this machine may send the name root, from any port he may open.
        {"root from a port anyone may open removes no one's jobs", "\x05lp root -\n", "",
         {1, 2, 3}},
        {"root from a port anyone may open naming a job", "\x05lp root 2\n",
         "Job number 2 permission denied\n", {1, 2, 3}},
        {"root from a port anyone may open naming a user", "\x05lp ROOT bob\n",
         "User bob permission denied\n", {1, 2, 3}},
        {"empty list and no job printing", "\x05lp bob\n", "", {1, 2, 3}},
        {"no agent", "\x05lp\n", "", {1, 2, 3}},
        {"unknown queue", "\x05nosuch root -\n", "", {1, 2, 3}, SourcePort::Privileged},
    };
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.from == SourcePort::Privileged && ::geteuid() != 0) {
            skipped = true;
            continue;
        }
        EXPECT_EQ(exchange({c.command}, c.from), c.answer);
        EXPECT_EQ(remaining(), c.left);
        for (const int number : c.left)
            EXPECT_TRUE(SpoolTestBed::exists(
                spool(QStringLiteral("dfA%1client.dfa").arg(number, 3, 10, QLatin1Char('0')))));
        // Back to the three jobs.
        for (const auto& [number, user] :
             {std::pair{1, "bob"}, std::pair{2, "alice"}, std::pair{3, "bob"}}) {
            if (!lp->FindJob(number))
                add(QByteArray::number(number).rightJustified(3, '0'), user);
        }
    }
    EXPECT_TRUE(bed.logText().contains(QStringLiteral("Queue lp: Remove jobs. Agent=bob, List=1")));
    EXPECT_TRUE(bed.logText().contains(
        QStringLiteral("Queue lp: Remove jobs refused. Agent=bob, Host=127.0.0.1, Item=alice")))
        << bed.logText().toStdString();
    const QRegularExpression ordinaryRoot(QStringLiteral(
        "Queue lp: Agent root from port [0-9]+ is taken as an ordinary user - only a port below "
        "1024 speaks for the superuser"));
    EXPECT_TRUE(bed.logText().contains(ordinaryRoot)) << bed.logText().toStdString();
    EXPECT_TRUE(bed.logText().contains(
        QStringLiteral("Queue lp: Remove jobs refused. Agent=root, Host=127.0.0.1, Item=2")))
        << bed.logText().toStdString();
    if (skipped)
        GTEST_SKIP() << "the superuser's cases need a privileged port, which only root may open";
}

// Anyone may call himself root on his own machine: the superuser's word counts only from this
// one. And a user's jobs are his only from the host that sent them.
TEST_F(LpdRemovalTest, OnlyThisMachineSpeaksForRootAndJobsAreTheirHosts)
{
    add("004", "bob", "elsewhere.example");
    const std::uint32_t otherMachine = 0x7F000003;
    bed.app->otherMachines = {QStringLiteral("127.0.0.3")};
    const auto exchangeFrom = [&](std::uint32_t from, const QByteArray& command) {
        // Root's word counts only from a privileged port, whichever host sends it.
        LpdTestClient client(server, 0, from,
                             command.contains(" root ") && ::geteuid() == 0 ? SourcePort::Privileged
                                                                          : SourcePort::Any);
        EXPECT_TRUE(client.send(command));
        client.readAvailable();
        client.close();
        return client.received();
    };
    const struct
    {
        const char* name;
        std::uint32_t from;
        QByteArray command;
        QByteArray answer;
        QList<int> left;
    } cases[] = {
        {"root elsewhere removes no one's jobs", otherMachine, "\x05lp root -\n", "", {1, 2, 3, 4}},
        {"root elsewhere naming a job", otherMachine, "\x05lp root 2\n",
         "Job number 2 permission denied\n", {1, 2, 3, 4}},
        {"root elsewhere naming a user", otherMachine, "\x05lp root bob\n",
         "User bob permission denied\n", {1, 2, 3, 4}},
        {"a user's job sent from another host", 0, "\x05lp bob 4\n",
         "Job number 4 permission denied\n", {1, 2, 3, 4}},
        {"a user's '-' leaves his jobs of other hosts", 0, "\x05lp bob -\n",
         "dfA001client dequeued\ncfA001client dequeued\n"
         "dfA003client dequeued\ncfA003client dequeued\n",
         {2, 4}},
        {"root here removes every job", 0, "\x05lp root -\n",
         "dfA002client dequeued\ncfA002client dequeued\n"
         "dfA004client dequeued\ncfA004client dequeued\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "root here removes every job" && ::geteuid() != 0)
            GTEST_SKIP() << "root's word needs a privileged port, which only root may open";
        EXPECT_EQ(exchangeFrom(c.from, c.command), c.answer);
        EXPECT_EQ(remaining(), c.left);
    }
    EXPECT_TRUE(bed.logText().contains(
        QStringLiteral("Queue lp: Remove jobs refused. Agent=root, Host=127.0.0.3, Item=2")))
        << bed.logText().toStdString();
}

TEST_F(LpdRemovalTest, EmptyListRemovesTheJobNowPrinting)
{
    CPrintJob* job = lp->FindJob(2);
    ASSERT_NE(job, nullptr);
    bed.app->SetJobState(job, CPrintJob::Printing);
    job->SetRequestPending(true);
    job->Request().status = 2;
    // The job prints: it is only asked to stop, and goes with the printer thread's last report.
    EXPECT_EQ(exchange({"\x05lp alice\n"}), "dfA002client dequeued\ncfA002client dequeued\n");
    EXPECT_EQ(job->Request().status.load(), 13);
    EXPECT_EQ(remaining(), (QList<int>{1, 2, 3}));
    bed.app->OnPrinterStatus(job->Request(), 13);
    EXPECT_EQ(remaining(), (QList<int>{1, 3}));
    EXPECT_FALSE(SpoolTestBed::exists(spool(QStringLiteral("dfA002client.dfa"))));
}

// The variable that tells the test it runs in the process with the hosts file of its own.
constexpr char kOwnHostsVariable[] = "SPOOLEX_TEST_OWN_HOSTS";

// Runs the current test again in a process of its own whose host name lookups go through the
// hosts file (nss_wrapper), and checks that it passed there.
void RunWithHostsFile(const QByteArray& hosts)
{
    const QString wrapper = QString::fromUtf8(SPOOLEX_NSS_WRAPPER);
    ASSERT_TRUE(QFileInfo(wrapper).isFile())
        << "libnss_wrapper.so (package libnss-wrapper) is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString hostsFile = folder.filePath(QStringLiteral("hosts"));
    ASSERT_TRUE(SpoolTestBed::write(hostsFile, hosts));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString preload = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       preload.isEmpty() ? wrapper : wrapper + u':' + preload);
    environment.insert(QStringLiteral("NSS_WRAPPER_HOSTS"), hostsFile);
    environment.insert(QString::fromLatin1(kOwnHostsVariable), QStringLiteral("1"));
    // A sanitizer build's runtime need not come first now.
    QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
        sanitizer += u':';
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + QStringLiteral("verify_asan_link_order=0"));
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(child.waitForFinished(4 * kPatience)) << child.errorString().toStdString();
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// A host whose address has another name (or none) in the reverse lookup: its user's jobs are
// still his from there when their host line is a name that resolves forward to the address the
// request comes from. A name that resolves elsewhere, or nowhere, names another host.
TEST_F(LpdRemovalTest, HostLineResolvingToThePeerNamesItsHost)
{
    if (!std::getenv(kOwnHostsVariable)) {
        RunWithHostsFile("127.0.0.2 dhcp-2.example.net\n"
                         "127.0.0.2 alpha.example.net alpha\n"
                         "127.0.0.3 beta.example.net beta\n");
        return;
    }
    add("004", "bob", "alpha");
    add("005", "bob", "beta");
    add("006", "bob", "nowhere.invalid");
    add("007", "bob", "dhcp-2.example.net");
    add("008", "bob", "alpha.example.net");
    // The requests come from 127.0.0.2, another machine.
    bed.app->otherMachines = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
    const auto dequeued = [](int number) {
        const QByteArray digits = QByteArray::number(number).rightJustified(3, '0');
        return "dfA" + digits + "client dequeued\ncfA" + digits + "client dequeued\n";
    };
    const RemovalCase cases[] = {
        {"another user's job of that host", "\x05lp carol 4\n",
         "Job number 4 permission denied\n", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a host line that resolves to another address", "\x05lp bob 5\n",
         "Job number 5 permission denied\n", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a host line that resolves to nothing", "\x05lp bob 6\n",
         "Job number 6 permission denied\n", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a host line that resolves to the peer", "\x05lp bob 4\n", dequeued(4),
         {1, 2, 3, 5, 6, 7, 8}},
        {"the name the peer's address resolves back to", "\x05lp bob 7\n", dequeued(7),
         {1, 2, 3, 5, 6, 8}},
        {"'-' takes the user's jobs of that host only", "\x05lp bob -\n", dequeued(8),
         {1, 2, 3, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LpdTestClient client(server, 0, 0x7F000002);
        EXPECT_TRUE(client.send(c.command));
        client.readAvailable();
        client.close();
        EXPECT_EQ(client.received(), c.answer);
        EXPECT_EQ(remaining(), c.left);
    }
}

} // namespace
