// What Termora refuses, as a user meets it in the running program on a virtual X server, with the
// program's own message boxes closed by real keys. A DDE client (the real ddexec) whose script or
// session Termora refuses has its answer while the box that says why is still up, and so does a
// client queued behind it. A host named on a second start's command line whose session cannot
// open says why and leaves no profile behind.
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ProfileStore.h"
#include "platform/QtMessageBox.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/CMainFrame.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/MessageBoxReader.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/ScriptedLoopbackHost.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/ClosedPort.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr std::uint32_t kRefusalShowMs = 5000;

// A host that takes one connection and says nothing.
class SilentHost : public ScriptedLoopbackHost
{
public:
    SilentHost() { Start(); }
    ~SilentHost() override { Stop(); }

protected:
    const char* Run() override { return ""; }
};

// A ddexec run that ends while the box it caused is up.
struct RefusedClient
{
    QProcess process;
    int exitCode = -1;
    QPointer<QWidget> box;
};

class TermoraRefusalRoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare());
        TermoraSandbox::NoConnectDialogAtStart();
    }

    void TearDown() override
    {
        m_termora.Restore();
        if (m_programBoxes)
            platform::setMessageBoxHandler(std::move(*m_programBoxes));
    }

    // Termora as a user starts it with the words; its boxes are the program's own.
    void startTermora(const QStringList& words)
    {
        ASSERT_NO_FATAL_FAILURE(m_termora.Start(words));
        ASSERT_TRUE(platform::pumpUntil([&] { return m_termora.frame->isVisible(); },
                                        kRefusalShowMs));
        m_programBoxes = platform::setMessageBoxHandler(platform::qtMessageBox);
    }

    CTermoraPersistentData& store() { return *m_termora.app->GetPersistentData(); }

    // A VT profile of the running program for a host.
    std::shared_ptr<CTermoraSessionProfile> addProfile(
        const QString& name, const QString& host,
        const std::function<void(CTermoraSessionProfile&)>& change)
    {
        auto profile = std::make_shared<CTermoraSessionProfile>(store());
        profile->SetVtHostDefaults(store());
        profile->SetName(store(), name);
        profile->Host = host;
        change(*profile);
        profile->Modified = true;
        store().AddSessionProfile(profile, false);
        store().Save();
        return profile;
    }

    // ddexec with the arguments, twice: the second client starts once the first has its answer
    // and has left the SYSTEM topic, while the first one's box is still up. A person reads each
    // box once its client has ended, then closes both with Return, the newest first. False when
    // that road was not walked to its end in time.
    bool refuseTwice(const QStringList& arguments, RefusedClient (&clients)[2], QStringList& texts,
                     QString& failure)
    {
        const auto start = [&](RefusedClient& client) {
            QObject::connect(&client.process, &QProcess::finished,
                             [&client](int code, QProcess::ExitStatus status) {
                                 client.exitCode = status == QProcess::NormalExit ? code : -2;
                             });
            client.process.start(QStringLiteral(DDEXEC_PROGRAM), arguments);
        };
        // The person acts from inside the boxes' loops: each step waits for what it needs. A box
        // shown inside a transaction holds the test's own wait as well: a person who waited too
        // long gives up and closes what is up.
        int step = 0;
        bool gaveUp = false;
        QElapsedTimer waited;
        waited.start();
        QTimer person;
        person.setInterval(20);
        QObject::connect(&person, &QTimer::timeout, [&] {
            QMessageBox* box = MessageBoxReader::Shown();
            if (gaveUp || waited.elapsed() > 2 * kHostWaitMs) {
                gaveUp = true;
                if (box)
                    box->done(QMessageBox::Ok);
                return;
            }
            switch (step) {
            case 0: // the first client has its answer while its box is up
                if (clients[0].exitCode == -1 || !box || !box->isVisible())
                    return;
                clients[0].box = box;
                texts.append(box->text());
                step = 1;
                return;
            case 1: // a second client, once the first has left the SYSTEM topic
                if (m_termora.frame->SystemConversation() != 0)
                    return;
                start(clients[1]);
                step = 2;
                return;
            case 2:
                if (clients[1].exitCode == -1 || !box || box == clients[0].box
                    || !box->isVisible())
                    return;
                clients[1].box = box;
                texts.append(box->text());
                step = 3;
                [[fallthrough]];
            case 3:
            case 4: // Return on the newest box, then on the first
                if (box && MessageBoxReader::PressReturnOn(*box, failure))
                    ++step;
                return;
            default:
                person.stop();
            }
        });
        person.start();
        start(clients[0]);
        const bool done = platform::pumpUntil(
            [&] {
                return (gaveUp || (step >= 5 && clients[1].exitCode != -1)) && !MessageBoxReader::Shown();
            },
            3 * kHostWaitMs);
        person.stop();
        for (RefusedClient& client : clients) {
            if (client.process.state() != QProcess::NotRunning) {
                client.process.kill();
                client.process.waitForFinished();
            }
        }
        if (!done || gaveUp)
            failure += QStringLiteral(" (step %1)").arg(step);
        return done && !gaveUp;
    }

    TermoraSandbox m_termora;
    std::optional<platform::MessageBoxHandler> m_programBoxes;
};

// ddexec asks SYSTEM to run a script that is not there, or to connect a session that cannot
// open: its profile asks for SSH-1, which no session speaks (the session is made and closes at
// once), or its WinHLLAPI letter is another open session's. Each client is refused at once
// (exit 9, not a time-out's 5) while the box that says why stays up unanswered, and so is a
// second client queued behind it; then the person closes the boxes. No session is left open.
TEST_F(TermoraRefusalRoadTest, DdeRefusalsAreAnsweredAtOnceAndTheirBoxesComeAfter)
{
    ASSERT_NO_FATAL_FAILURE(startTermora({}));
    CMainFrame& frame = *m_termora.frame;
    // A host that takes connections and says nothing.
    const SilentHost host;
    ASSERT_NE(host.port(), 0u);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(host.port());
    addProfile(QStringLiteral("Old"), address,
               [](CTermoraSessionProfile& p) { p.SSHOptions = sshopt::MethodV1; });
    const auto lettered = addProfile(QStringLiteral("Lettered"), address,
                                     [](CTermoraSessionProfile& p) { p.ShortName = u'A'; });
    addProfile(QStringLiteral("Twin"), address,
               [](CTermoraSessionProfile& p) { p.ShortName = u'A'; });
    ASSERT_NE(frame.OpenSession(-1, lettered), nullptr);
    const QString missing = m_termora.root("work") + QStringLiteral("/missing.scr");

    struct Case
    {
        const char* name;
        QStringList arguments;
        QString said;
    };
    const Case cases[] = {
        {"a script that is not there",
         {QStringLiteral("SYSTEM"), QStringLiteral("script"), missing},
         QStringLiteral("Unable to run script file: %1").arg(missing)},
        {"a session that cannot connect", {QStringLiteral("SYSTEM"), QStringLiteral("connect"),
                                           QStringLiteral("Old")},
         QStringLiteral("protocol version not supported")},
        {"a session whose letter is taken", {QStringLiteral("SYSTEM"), QStringLiteral("connect"),
                                             QStringLiteral("Twin")},
         QStringLiteral("WinHLLAPI session A in use elsewhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusedClient clients[2];
        QStringList texts;
        QString failure;
        ASSERT_TRUE(refuseTwice(c.arguments, clients, texts, failure))
            << "exit codes " << clients[0].exitCode << " " << clients[1].exitCode << " "
            << failure.toStdString();
        // DMLERR_NOTPROCESSED's low byte.
        EXPECT_EQ(clients[0].exitCode, 9);
        EXPECT_EQ(clients[1].exitCode, 9);
        EXPECT_EQ(texts, (QStringList {c.said, c.said}));
        // A session refused while a box was up closes once the boxes are gone.
        EXPECT_TRUE(platform::pumpUntil([&] { return frame.Slots().OpenCount() == 1; },
                                        kRefusalShowMs))
            << frame.Slots().OpenCount();
    }
}

// Termora runs one instance with room for one session, and shows a session; a second start names
// another host on its command line. That instance takes the command line and cannot open the
// session: the person is told why, and no profile for the host is kept, in the program or on
// disk, then or after Exit.
TEST_F(TermoraRefusalRoadTest, AHostOnASecondStartThatCannotOpenLeavesNoProfile)
{
    platform::ProfileStore& settings = platform::ProfileStore::instance();
    const QString configuration = QStringLiteral("Configuration");
    ASSERT_EQ(settings.writeNumber(configuration, QStringLiteral("MaxInstances"), 1), 0);
    ASSERT_EQ(settings.writeNumber(configuration, QStringLiteral("MaximumSessions"), 1), 0);
    const SilentHost host;
    ASSERT_NE(host.port(), 0u);
    ASSERT_NO_FATAL_FAILURE(startTermora({QStringLiteral("127.0.0.1:%1").arg(host.port())}));
    CMainFrame& frame = *m_termora.frame;
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            const CTermoraSession* shown = frame.GetActiveSession();
            return shown && shown->HasConnected();
        },
        kHostWaitMs));
    // A port nobody listens on: the session would not connect, but it is not even made.
    const ClosedPort closedPort;
    const unsigned closed = closedPort.port();
    ASSERT_NE(closed, 0u);
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(closed);

    // The person reads each box that comes and closes it with Return.
    std::optional<MessageBoxReader> person(std::in_place);
    PeerProcess second;
    ASSERT_TRUE(second.start(QStringLiteral(TERMORA_PROGRAM), {refused}));
    ASSERT_TRUE(second.waitForExit()) << second.describe().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.describe().toStdString();
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return !person->Texts().isEmpty() && !MessageBoxReader::Shown(); }, kHostWaitMs))
        << "no word why " << person->Failure().toStdString();
    const QStringList texts = person->Texts();
    person.reset();
    EXPECT_EQ(texts, QStringList {QStringLiteral("Can't start session %1 - all sessions in use.")
                                      .arg(refused)});
    EXPECT_EQ(frame.Slots().OpenCount(), 1);

    const QString dataFolder = store().DataFolder();
    const auto keptOnDisk = [&] {
        QStringList kept;
        for (const QString& name : QDir(dataFolder).entryList({QStringLiteral("*.tsp")})) {
            QFile file(QDir(dataFolder).filePath(name));
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(refused.toUtf8()))
                kept.append(name);
        }
        return kept;
    };
    EXPECT_EQ(store().FindSessionProfile(refused), nullptr);
    EXPECT_EQ(keptOnDisk(), QStringList());
    m_termora.Close();
    EXPECT_EQ(keptOnDisk(), QStringList());
}

} // namespace
