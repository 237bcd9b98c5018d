// A customer program's view of Panelbridge: libpanelbridge.so loaded with dlopen drives a Termora
// started by the test (offscreen, its settings and profiles in a temporary folder) whose session
// "A" shows the Hercules 3270 console's logo. Calls run on a customer thread of their own while
// the test's thread runs Termora's event loop, which serves the library's requests. Other cases run
// customer programs in processes of their own (ScriptedClient), killed or stopped as the case
// needs.
#include "panelbridge/tests/HllCallerThread.h"
#include "panelbridge/tests/PanelbridgeLibrary.h"

#include "common/hllapi/HllSharedArea.h"
#include "termora/engine/hllapi/HllapiServer.h"
#include "termora/engine/hllapi/HllSharedMemoryAccess.h"
#include "termora/model/CTermoraPersistentData.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "platform/RobustMutex.h"
#include "platform/SharedMemory.h"
#include "termora/dialogs/CTermoraHostDialog.h"
#include "termora/dialogs/CTermoraEditSessionDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "tests/peers/HerculesConsole.h"
#include "tests/peers/IndFileHost.h"
#include "tests/peers/TermoraSandbox.h"
#include "panelbridge/tests/SilentWindow.h"
#include "tests/peers/panelbridge/HeldRelay.h"
#include "tests/peers/panelbridge/ScriptedClient.h"
#include "tests/peers/ProcessTicks.h"
#include "termora/shell/HllapiKernelObjects.h"
#include "testsupport/UnprivilegedRun.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using HostIds = CTermoraHostDialog::Control;
using EditSessionIds = CTermoraEditSessionDialog::Control;

namespace {

// Only reached when something is broken.
constexpr std::uint32_t kHostWaitMs = 15000;

const QString kTraceFile = QStringLiteral("Panelbridge trace.txt");

class PanelbridgePeerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (HerculesConsole::program().isEmpty())
            GTEST_FAIL() << "hercules (package hercules) is not installed";
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare({"data/Orvane/Termora"}));
        // This user's WinHLLAPI objects as a fresh boot leaves them.
        platform::SharedMemory::Remove(hllshared::kSharedMemoryName);
        platform::RobustMutex::Remove(hllshared::kMemoryLockName);
        platform::RobustMutex::Remove("Termora WinHLLAPI Trace File Lock");

        ASSERT_TRUE(m_hercules.start("@SBA 0,0\nTEST 3270 PEER\n@NL\nLINE TWO\n"))
            << m_hercules.describe().toStdString();
        m_library = std::make_unique<PanelbridgeLibrary>(PANELBRIDGE_LIBRARY);
        ASSERT_TRUE(m_library->IsLoaded()) << m_library->error;
        m_caller = std::make_unique<HllCallerThread>(m_library->winHllapi);
    }

    void TearDown() override
    {
        m_caller.reset();
        m_library.reset();
        m_termora.Restore();
    }

    QString root(const char* name) const { return m_termora.root(name); }

    // A stored profile: a 3278 session on the port, with the short name or, for a blank, none.
    void WriteProfile(const QString& name, unsigned port, QChar shortName)
    {
        const QByteArray profile = QStringLiteral("[Session Profile]\n"
                                                  "Name=%1\n"
                                                  "Host=127.0.0.1,%2\n"
                                                  "TerminalType=3278,24,80,IBM-3278-2-E,24,80\n"
                                                  "%3")
                                       .arg(name)
                                       .arg(port)
                                       .arg(shortName != u' '
                                                ? QStringLiteral("PanelbridgeId=%1,%2\n").arg(shortName).arg(name)
                                                : QString())
                                       .toLatin1();
        ASSERT_TRUE(testfiles::writeBytes(
            root("data/Orvane/Termora") + u'/' + name.toLower() + QStringLiteral(".tsp"), profile));
    }

    // Termora with the stored profile "LOGO": a 3278 session on the port, with the short name A
    // or, told so, none. The profile "LOGOB" (short name B, same port) is stored beside it.
    void StartTermora(unsigned port, bool withShortName = true)
    {
        ASSERT_NO_FATAL_FAILURE(WriteProfile(QStringLiteral("LOGO"), port, withShortName ? u'A' : u' '));
        ASSERT_NO_FATAL_FAILURE(WriteProfile(QStringLiteral("LOGOB"), port, u'B'));
        ASSERT_NO_FATAL_FAILURE(m_termora.Start({QStringLiteral("LOGO")}));
    }

    // Opens the stored profile as one more session and waits for the logo on its screen.
    CTermoraSession* OpenWithLogo(const QString& name)
    {
        CTermoraSession* session = m_termora.frame->OpenSession(
            -1, m_termora.app->GetPersistentData()->FindSessionProfile(name));
        EXPECT_NE(session, nullptr) << "session " << name.toStdString() << " did not open";
        if (session
            && !platform::pumpUntil([&] { return ScreenTextOf(session).find("LINE TWO") != std::string::npos; },
                                    kHostWaitMs))
            ADD_FAILURE() << "no logo on " << name.toStdString() << ":\n" << ScreenTextOf(session);
        return session;
    }

    // The session record of a short name, as the client library sees it.
    const hllshared::HllSessionRecord* Record(char letter) const
    {
        HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
        return access ? access->GetHllapiSharedMemory().RecordForLetter(letter) : nullptr;
    }

    // Termora on the Hercules console, the logo on its screen.
    void StartWithLogo(bool withShortName = true)
    {
        ASSERT_NO_FATAL_FAILURE(StartTermora(m_hercules.port(), withShortName));
        ASSERT_TRUE(platform::pumpUntil([&] { return ScreenText().find("LINE TWO") != std::string::npos; },
                                        kHostWaitMs))
            << Described();
    }

    CTermoraSession* Session() const
    {
        return m_termora.frame ? m_termora.frame->GetActiveSession() : nullptr;
    }

    std::string ScreenText() const { return ScreenTextOf(Session()); }
    static std::string ScreenTextOf(const CTermoraSession* session)
    {
        if (!session)
            return {};
        QString text;
        for (int row = 0; row < session->Rows(); ++row)
            text += session->GetRowText(row);
        return text.toStdString();
    }
    std::string Described() const
    {
        const CTermoraSession* session = Session();
        return session ? "status: " + session->StatusMessage().toStdString() + "\nscreen:\n"
                             + ScreenText()
                       : std::string("no session");
    }

    std::uint16_t Call(HllCall& call)
    {
        EXPECT_TRUE(m_caller->Call(call)) << "call " << call.function << " did not end";
        return call.returnCode;
    }
    std::uint16_t Call(std::uint16_t function, const std::string& text = {}, int length = -1,
                       std::uint16_t position = 0)
    {
        HllCall call(function, text, length, position);
        return Call(call);
    }

    HerculesConsole m_hercules;
    std::unique_ptr<PanelbridgeLibrary> m_library;
    std::unique_ptr<HllCallerThread> m_caller;
    // Last: the program ends before its host and its folders go.
    TermoraSandbox m_termora;
};

// A customer program of its own that connects to the session of the letter: the return code of
// Connect Presentation Space; -1 when the program did not come up.
int ConnectFromAnotherProcess(char letter)
{
    ScriptedClient client;
    if (!client.Start())
        return -1;
    return client.Call(1, std::string(1, letter)).code;
}

} // namespace

// The session has no WinHLLAPI Session ID until the user gives it one in the session settings
// and presses Apply: from then on a customer program connects to it, without a restart.
TEST_F(PanelbridgePeerTest, ASessionIdSetInTheSettingsIsServedWithoutARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLogo(false));
    EXPECT_NE(ConnectFromAnotherProcess('A'), 0);

    bool applied = false;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* shortName = dialog.findChild<QComboBox*>(ControlName(HostIds::ShortName));
        auto* apply = dialog.findChild<QPushButton*>(ControlName(EditSessionIds::Apply));
        EXPECT_NE(shortName, nullptr);
        EXPECT_NE(apply, nullptr);
        if (shortName && apply) {
            shortName->setCurrentIndex(shortName->findText(QStringLiteral("A")));
            applied = apply->isEnabled();
            apply->click();
        }
        // Cancel after Apply: what Apply stored stays.
        dialog.reject();
        return int(QDialog::Rejected);
    });
    m_termora.frame->OnSessionSettings(308);
    platform::setModalDialogHandler(nullptr);
    ASSERT_TRUE(applied) << "the Host page's WinHLLAPI Session ID made no change to apply";

    EXPECT_EQ(ConnectFromAnotherProcess('A'), 0) << Described();
}

TEST_F(PanelbridgePeerTest, ACustomerProgramReadsAndDrivesTheLogoScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLogo());
    HllStartupRecord record{};
    EXPECT_EQ(m_library->startup(0x0101, &record), 0u);

    ASSERT_EQ(Call(1, "A"), 0) << Described();

    HllCall screen(5);
    ASSERT_EQ(Call(screen), 0);
    const std::string text = screen.Text(24 * 80);
    const std::size_t logo = text.find("TEST 3270 PEER");
    const std::size_t second = text.find("LINE TWO");
    ASSERT_NE(logo, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_EQ(second / 80, 1u);

    HllCall search(6, "LINE TWO");
    EXPECT_EQ(Call(search), 0);
    EXPECT_EQ(search.length, second + 1);

    // From a position on, and only in the field that holds the position.
    ASSERT_EQ(Call(9, "SRCHFROM"), 0);
    HllCall later(6, "LINE TWO", -1, 40);
    EXPECT_EQ(Call(later), 0);
    EXPECT_EQ(later.length, second + 1);
    EXPECT_EQ(Call(6, "TEST", -1, 40), 24);
    ASSERT_EQ(Call(9, "SRCHALL"), 0);
    HllCall inField(30, "PEER", -1, static_cast<std::uint16_t>(logo + 3));
    EXPECT_EQ(Call(inField), 0);
    EXPECT_EQ(inField.length, logo + 11);
    EXPECT_EQ(Call(30, "LINE", -1, static_cast<std::uint16_t>(logo + 3)), 24);

    // The field that holds the logo's first letter, from its start.
    HllCall field(34, "", 20, static_cast<std::uint16_t>(logo + 1));
    EXPECT_EQ(Call(field), 6);
    EXPECT_EQ(field.Text(14), "TEST 3270 PEER");

    HllCall status(22, "A", 18);
    ASSERT_EQ(Call(status), 0);
    EXPECT_EQ(status.Text(10), "ALOGO    D");
    EXPECT_EQ(status.data[11] | (status.data[12] << 8), 24);
    EXPECT_EQ(status.data[13] | (status.data[14] << 8), 80);

    HllCall sessions(10, "", 12 * 26);
    ASSERT_EQ(Call(sessions), 0);
    EXPECT_EQ(sessions.length, 1);
    EXPECT_EQ(sessions.Text(10), "ALOGO    H");

    // The cursor, moved and read back.
    EXPECT_EQ(Call(40, "", 0, 83), 0);
    HllCall cursor(7);
    ASSERT_EQ(Call(cursor), 0);
    EXPECT_EQ(cursor.length, 83);
    EXPECT_EQ(Session()->CursorAddress(), 82);

    // Enter goes to the host; the keyboard then waits for an answer the console never sends.
    const std::uint64_t sentBefore = Session()->BytesSent();
    EXPECT_EQ(Call(3, "@E"), 0) << Described();
    EXPECT_GT(Session()->BytesSent(), sentBefore);
    ASSERT_EQ(Call(9, "NWAIT"), 0);
    EXPECT_EQ(Call(4), 5);
    // Typing on the protected logo field is refused.
    EXPECT_EQ(Call(3, "abc@E"), 5);

    EXPECT_EQ(Call(2), 0);
    EXPECT_EQ(Call(5), 1);
    EXPECT_EQ(m_library->cleanup(), 1u);
}

TEST_F(PanelbridgePeerTest, HostNotificationHearsTheLogoArrive)
{
    // The session connects through a relay that holds the console's bytes back.
    HeldRelay relay;
    ASSERT_TRUE(relay.Listen(static_cast<quint16>(m_hercules.port())));
    ASSERT_NO_FATAL_FAILURE(StartTermora(relay.Port()));
    ASSERT_TRUE(platform::pumpUntil([&] { return relay.Connected(); }, kHostWaitMs));

    ASSERT_EQ(Call(1, "A"), 0) << Described();
    EXPECT_EQ(Call(24, "A"), 8);
    ASSERT_EQ(Call(23, "AB"), 0);
    EXPECT_EQ(Call(24, "A"), 0);

    // A pause under IPAUSE ends when the host's screen arrives.
    ASSERT_EQ(Call(9, "IPAUSE"), 0);
    QTimer::singleShot(300, [&relay] { relay.Release(); });
    HllCall pause(18, "", 40);
    EXPECT_EQ(Call(pause), 26);
    ASSERT_TRUE(platform::pumpUntil([&] { return ScreenText().find("LINE TWO") != std::string::npos; },
                                    kHostWaitMs))
        << Described();
    const std::uint16_t update = Call(24, "A");
    EXPECT_TRUE(update == 22 || update == 23) << update;
    EXPECT_EQ(Call(24, "A"), 0);

    EXPECT_EQ(Call(25, "A"), 0);
    EXPECT_EQ(Call(24, "A"), 8);
}

TEST_F(PanelbridgePeerTest, KeystrokeInterceptHandsTypedKeysToTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLogo());
    ASSERT_EQ(Call(1, "A"), 0);
    EXPECT_EQ(Call(51, "A"), 8);
    ASSERT_EQ(Call(50, "AL"), 0);
    EXPECT_EQ(Call(50, "AL"), 4);
    ASSERT_EQ(Call(9, "NWAIT"), 0);
    EXPECT_EQ(Call(51, "A"), 25);

    // A key the user types goes to the program instead of the session.
    QTest::keyClick(m_termora.frame->ViewWidget(), Qt::Key_X, Qt::NoModifier);
    HllCall key(51, "A", 8);
    EXPECT_EQ(Call(key), 0) << Described();
    EXPECT_EQ(key.Text(3), "AAx");
    EXPECT_NE(ScreenText().find("TEST 3270 PEER"), std::string::npos);

    // Rejected: the alarm sounds and the key stays held; accepted, it is typed once.
    EXPECT_EQ(Call(52, "AR"), 0);
    EXPECT_EQ(Call(52, "AA"), 0);
    EXPECT_EQ(Call(52, "AA"), 8);

    EXPECT_EQ(Call(53, "A"), 0);
    EXPECT_EQ(Call(51, "A"), 8);
}

TEST_F(PanelbridgePeerTest, ErrorCodes)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLogo());
    struct Case
    {
        const char* what;
        std::uint16_t function;
        std::string text;
        int length;
        std::uint16_t position;
        std::uint16_t code;
    };
    const Case beforeConnecting[] = {
        {"send key, not connected", 3, "@E", -1, 0, 1},
        {"copy, not connected", 5, "", 0, 0, 1},
        {"connect, no such session", 1, "Z", -1, 0, 1},
        {"connect, not a letter", 1, "#", -1, 0, 1},
        {"function without a handler", 16, "", 0, 0, 10},
        {"function beyond the table", 106, "", 0, 0, 10},
        {"status, wrong length", 22, "A", 17, 0, 2},
        {"convert, unknown option", 99, "AX", 0, 1, 9999},
        {"convert, no such session", 99, "ZP", 0, 1, 9998},
        {"host update, not started", 24, "A", -1, 0, 8},
        {"get key, not started", 51, "A", -1, 0, 8},
        {"close intercept, not started", 42, "A", -1, 0, 8},
        {"window services of another thread", 103, "A", 17, 0, 1},
        {"unknown session parameter", 9, "TRONX", -1, 0, 2},
    };
    for (const Case& c : beforeConnecting)
        EXPECT_EQ(Call(c.function, c.text, c.length, c.position), c.code) << c.what;

    ASSERT_EQ(Call(1, "A"), 0);
    const Case connected[] = {
        {"send key, 256 keys", 3, std::string(256, 'k'), -1, 0, 2},
        {"send key, no keys", 3, "", -1, 0, 2},
        {"copy to string, no length", 8, "", 0, 1, 2},
        {"copy to string, position 0", 8, "", 10, 0, 7},
        {"copy to string, past the screen", 8, "", 10, 1921, 7},
        {"copy to string, cut short at the screen's end", 8, "", 10, 1915, 6},
        {"set cursor, position 0", 40, "", 0, 0, 7},
        {"search, empty string", 6, "", 0, 0, 2},
        {"search, not on the screen", 6, "NOT THERE", -1, 0, 24},
        {"find field, bad selector", 31, "XX", -1, 2, 2},
        {"copy OIA, short buffer", 13, "", 102, 0, 2},
        {"copy string, too long for the area", 15, "x", 64000, 1, 2},
        {"host notification, bad mode", 23, "AX", -1, 0, 2},
        {"keystroke intercept, bad mode", 50, "AX", -1, 0, 2},
        {"post intercept, bad status", 52, "AX", -1, 0, 2},
    };
    for (const Case& c : connected)
        EXPECT_EQ(Call(c.function, c.text, c.length, c.position), c.code) << c.what;
}

TEST_F(PanelbridgePeerTest, ATracedSearchMatchesTheGoldenText)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLogo());
    ASSERT_EQ(Call(1, "A"), 0);
    ASSERT_EQ(Call(9, "TRON"), 0);
    HllCall search(6, "LINE TWO", -1, 0);
    ASSERT_EQ(Call(search), 0);

    auto hex = [](const void* pointer) {
        char text[32];
        std::snprintf(text, sizeof text, "%.8" PRIxPTR, reinterpret_cast<std::uintptr_t>(pointer));
        return QString::fromLatin1(text);
    };
    const QString golden =
        QStringLiteral("hh:mm:ss.mmm WinHLLAPI call parms: %1 %2 %3 %4\n")
            .arg(hex(&search.function), hex(search.data.data()), hex(&search.length),
                 hex(&search.returnCode))
        + QStringLiteral("hh:mm:ss.mmm            Thread Id: %1\n")
              .arg(m_caller->ThreadId(), 8, 16, QLatin1Char('0'))
        + QStringLiteral("hh:mm:ss.mmm             Function: 6 (SEARCHPS)\n")
        // The characters stand at column 49 of the dump text.
        + QStringLiteral("hh:mm:ss.mmm               String: 4c 49 4e 45 20 54 57 4f")
        + QString(49 - 23, u' ') + QStringLiteral("LINE TWO\n")
        + QStringLiteral("hh:mm:ss.mmm          Data length: 8\n"
                         "hh:mm:ss.mmm          PS Position: 0\n"
                         "hh:mm:ss.mmm      Returned length: %1\n"
                         "hh:mm:ss.mmm          Return code: 0 (WHLLOK)\n"
                         "\n")
              .arg(search.length);
    QString trace = QString::fromLatin1(testfiles::readBytes(kTraceFile));
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "),
                                          QRegularExpression::MultilineOption);
    trace.replace(stamp, QStringLiteral("hh:mm:ss.mmm "));
    EXPECT_EQ(trace, golden);
    EXPECT_EQ(testfiles::modeOf(kTraceFile), 0600u);
}

TEST_F(PanelbridgePeerTest, SendFileAndReceiveFileRunTransfersToTheirEnd)
{
    IndFileHost::Script script;
    script.download = "from the host\r\n";
    script.transfers = 2;
    IndFileHost host(script);
    ASSERT_NO_FATAL_FAILURE(StartTermora(host.port()));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return host.finished() || (host.ready() && Session() && Session()->CursorAddress() == 1); },
        kHostWaitMs))
        << host.failure() << Described();
    HllStartupRecord record{};
    EXPECT_EQ(m_library->startup(0x0101, &record), 0u);
    ASSERT_EQ(Call(1, "A"), 0) << Described();

    const QString folder = root("data");
    ASSERT_TRUE(testfiles::writeBytes(folder + QStringLiteral("/up.txt"), "to the host\n"));
    // 3: the transfer has ended.
    const std::string up = (folder + QStringLiteral("/up.txt A:UP DATA A (ASCII CRLF")).toStdString();
    EXPECT_EQ(Call(90, up), 3) << host.failure() << Described();
    const std::string down = (folder + QStringLiteral("/down.txt A:DOWN DATA A (ASCII CRLF")).toStdString();
    EXPECT_EQ(Call(91, down), 3) << host.failure() << Described();
    ASSERT_TRUE(platform::pumpUntil([&] { return host.finished(); }, kHostWaitMs));
    EXPECT_STREQ(host.failure(), "");
    EXPECT_EQ(host.uploaded(), QByteArray("to the host\r\n"));
    QFile file(folder + QStringLiteral("/down.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), script.download);
    // A file that is not there: 302, and no transfer.
    EXPECT_EQ(Call(90, (folder + QStringLiteral("/none.txt A:X")).toStdString()), 302);
}

// Termora on the logo and two customer programs of their own, the first connected to session A.
class PanelbridgeTwoClientsTest : public PanelbridgePeerTest
{
protected:
    void StartWithTwoClients(ScriptedClient& first, ScriptedClient& second)
    {
        ASSERT_NO_FATAL_FAILURE(StartWithLogo());
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(second.Start());
        ASSERT_EQ(first.Call(1, "A").code, 0) << Described();
    }
};

// One program's refused Copy String to Field leaves its text in the shared area; another
// program's failing copy on another session gets none of it: its data string stays as it was.
TEST_F(PanelbridgeTwoClientsTest, AFailedCopyCarriesNoOtherProgramsData)
{
    ScriptedClient typist;
    ScriptedClient reader;
    ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(typist, reader));
    ASSERT_NE(OpenWithLogo(QStringLiteral("LOGOB")), nullptr);
    ASSERT_EQ(reader.Call(1, "B").code, 0);

    const QByteArray untouched(32, char(0xEE));
    struct Case
    {
        const char* what;
        std::uint16_t function;
        int length;
        std::uint16_t position;
        int code;
    };
    const Case failing[] = {
        {"copy to string at position 0", 8, 10, 0, 7},
        {"copy to string past the screen", 8, 10, 1921, 7},
    };
    for (const Case& c : failing) {
        // The logo's field is protected: the text is refused, and stays in the shared area.
        EXPECT_EQ(typist.Call(33, "S3cretPw!", -1, 1).code, 5) << c.what;
        const ScriptedClient::Answer answer = reader.Call(c.function, {}, c.length, c.position);
        EXPECT_EQ(answer.code, c.code) << c.what;
        EXPECT_EQ(answer.data, untouched) << c.what << ": " << answer.data.toStdString();
    }

    // A copy that succeeds gives the reader its own session's text.
    EXPECT_EQ(typist.Call(33, "S3cretPw!", -1, 1).code, 5);
    const ScriptedClient::Answer copied = reader.Call(8, {}, 8, 82);
    EXPECT_EQ(copied.code, 0);
    EXPECT_EQ(copied.data.left(8), QByteArray("LINE TWO"));
    EXPECT_EQ(copied.data.mid(8), QByteArray(24, char(0xEE)));
}

// A program killed while it is connected (SIGKILL: no detach work runs) leaves its session to
// the next program that connects, with its keystroke intercept ended.
TEST_F(PanelbridgeTwoClientsTest, AClientKilledWhileConnectedLeavesItsSessionFree)
{
    ScriptedClient killed;
    ScriptedClient next;
    ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(killed, next));
    ASSERT_EQ(killed.Call(50, "AL").code, 0);
    ASSERT_EQ(killed.Call(11).code, 0);
    EXPECT_EQ(next.Call(1, "A").code, 11);

    killed.Kill();
    EXPECT_EQ(next.Call(1, "A").code, 0) << Described();
    ASSERT_NE(Record('A'), nullptr);
    EXPECT_EQ(Record('A')->OwnerThreadId, next.ThreadId());
    // The killed program's intercept was ended: the next one starts its own.
    EXPECT_EQ(next.Call(50, "AL").code, 0);
    EXPECT_EQ(next.Call(53, "A").code, 0);
    EXPECT_EQ(next.Call(7).code, 0);
}

// A program that started a keystroke intercept, host notification and close intercept on session
// A by its letter, without connecting, keeps them when a third program's Connect frees the
// session of a connected owner that was killed: the Connect ends only what the owner had. The
// key the user types goes to the live program, and Termora's close is still held back.
TEST_F(PanelbridgeTwoClientsTest, ALiveProgramsServicesSurviveAConnectThatFreesADeadOwner)
{
    ScriptedClient owner;
    ScriptedClient third;
    ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(owner, third));
    ScriptedClient watcher;
    ASSERT_TRUE(watcher.Start());
    ASSERT_EQ(watcher.Call(9, "NWAIT").code, 0);
    ASSERT_EQ(watcher.Call(50, "AL").code, 0);
    ASSERT_EQ(watcher.Call(23, "AB").code, 0);
    ASSERT_EQ(watcher.Call(41, "A").code, 0);
    ASSERT_EQ(owner.Call(11).code, 0);

    owner.Kill();
    EXPECT_EQ(third.Call(1, "A").code, 0) << Described();
    ASSERT_NE(Record('A'), nullptr);
    EXPECT_EQ(Record('A')->OwnerThreadId, third.ThreadId());
    EXPECT_EQ(Record('A')->InterceptFlags,
              hllshared::kInterceptActive | hllshared::kCloseInterceptActive);
    EXPECT_NE(Record('A')->NotifyFlags & hllshared::kNotifyActive, 0);

    // The key goes to the watcher, not to the host; the dead owner's reservation is gone.
    QTest::keyClick(m_termora.frame->ViewWidget(), Qt::Key_Q, Qt::NoModifier);
    const ScriptedClient::Answer key = watcher.Call(51, "A", 8);
    EXPECT_EQ(key.code, 0) << Described();
    EXPECT_EQ(key.data.mid(1, 2), QByteArray("Aq"));
    // The close is held back and the watcher is told.
    EXPECT_FALSE(m_termora.frame->close());
    EXPECT_EQ(watcher.Call(42, "A").code, 26);
    EXPECT_EQ(watcher.Call(24, "A").code, 0);
    EXPECT_EQ(watcher.Call(53, "A").code, 0);
    EXPECT_EQ(watcher.Call(43, "A").code, 0);
    EXPECT_EQ(watcher.Call(25, "A").code, 0);
}

// The user closes session A while a program sits inside a call holding the memory lock (its
// request went to a window that never answers, as a program stopped at a breakpoint holds it):
// the close does not wait for the lock, and the profile opens again under its letter at once;
// its record is the new session's once the lock frees, and programs connect to it.
TEST_F(PanelbridgeTwoClientsTest, ASessionClosedWhileAProgramHoldsTheLockOpensAgainUnderItsLetter)
{
    ScriptedClient connected;
    ScriptedClient holder;
    ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(connected, holder));
    SilentWindow silent;
    ASSERT_TRUE(silent.Listen());
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    ASSERT_NE(access, nullptr);
    {
        const hllshared::HllSharedView view = access->LockHllapiSharedMemory();
        ASSERT_TRUE(view.IsValid());
        view.RecordForLetter('K')->FrameWindow = SilentWindow::kHandle;
        access->UnlockHllapiSharedMemory();
    }
    holder.Send(1, "K");
    ASSERT_TRUE(platform::pumpUntil([&silent] { return silent.CallerHoldsTheLock(); }, kHostWaitMs));

    QElapsedTimer closing;
    closing.start();
    m_termora.frame->CloseSession(Session());
    EXPECT_LT(closing.elapsed(), 5000);
    EXPECT_EQ(m_termora.frame->GetActiveSession(), nullptr);

    // Opened again while the lock is still held: no "in use elsewhere". It takes its record once
    // the holder is gone (here killed, as a debugged program often ends).
    QTimer::singleShot(500, [&holder] { holder.Kill(); });
    testsupport::ScriptedMessageBoxes boxes;
    CTermoraSession* again = OpenWithLogo(QStringLiteral("LOGO"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(boxes.requests().empty()) << boxes.requests()[0].text.toStdString();
    ASSERT_TRUE(platform::pumpUntil([&] { return again->Hllapi().ShortNameIndex() == 0; },
                                    kHostWaitMs));
    ASSERT_NE(Record('A'), nullptr);
    EXPECT_EQ(Record('A')->FrameWindow, access->FrameWindowHandle());
    EXPECT_EQ(Record('A')->OwnerThreadId, 0u);

    // The old connection ended with the old session; a program connects to the new one.
    EXPECT_EQ(connected.Call(7).code, 1);
    ASSERT_EQ(connected.Call(1, "A").code, 0) << Described();
    const ScriptedClient::Answer copied = connected.Call(8, {}, 8, 82);
    EXPECT_EQ(copied.code, 0);
    EXPECT_EQ(copied.data.left(8), QByteArray("LINE TWO"));
}

// A program's connection ends with the session it connected to: after the user closed it, and
// after the user opened it again under the same letter, the program's calls answer 1 until it
// connects again; another program connects to the new session meanwhile.
TEST_F(PanelbridgeTwoClientsTest, AConnectionEndsWithItsSession)
{
    ScriptedClient old;
    ScriptedClient other;
    ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(old, other));
    EXPECT_EQ(old.Call(40, {}, 0, 83).code, 0);

    m_termora.frame->CloseSession(Session());
    ASSERT_TRUE(platform::pumpUntil([&] { return Record('A') && Record('A')->FrameWindow == 0; },
                                    kHostWaitMs));
    EXPECT_EQ(old.Call(7).code, 1);

    ASSERT_NE(OpenWithLogo(QStringLiteral("LOGO")), nullptr);
    ASSERT_NE(Record('A'), nullptr);
    EXPECT_NE(Record('A')->FrameWindow, 0u);
    const struct
    {
        const char* what;
        std::uint16_t function;
        std::string text;
        int length;
        std::uint16_t position;
    } calls[] = {
        {"send key", 3, "abc", -1, 0},
        {"copy presentation space", 5, {}, 0, 0},
        {"copy to string", 8, {}, 8, 81},
        {"query cursor location", 7, {}, 0, 0},
        {"set cursor", 40, {}, 0, 83},
        {"reserve", 11, {}, 0, 0},
        {"wait", 4, {}, 0, 0},
        {"query session status of the connected session", 22, " ", 18, 0},
    };
    for (const auto& call : calls) {
        const ScriptedClient::Answer answer = old.Call(call.function, call.text, call.length, call.position);
        EXPECT_EQ(answer.code, 1) << call.what;
    }
    EXPECT_EQ(Record('A')->OwnerThreadId, 0u);
    EXPECT_EQ(ScreenText().find("abc"), std::string::npos);

    ASSERT_EQ(other.Call(1, "A").code, 0);
    // The old program's disconnect touches the other's connection no more than its other calls.
    EXPECT_EQ(old.Call(2).code, 1);
    EXPECT_EQ(Record('A')->OwnerThreadId, other.ThreadId());
    EXPECT_EQ(old.Call(1, "A").code, 11);
    EXPECT_EQ(other.Call(2).code, 0);

    // Connected again, it works on the new session.
    ASSERT_EQ(old.Call(1, "A").code, 0);
    EXPECT_EQ(Record('A')->OwnerThreadId, old.ThreadId());
    const ScriptedClient::Answer copied = old.Call(8, {}, 8, 82);
    EXPECT_EQ(copied.code, 0);
    EXPECT_EQ(copied.data.left(8), QByteArray("LINE TWO"));
}

// The keys typed into the session's window, one click each.
void TypeInto(QWidget* view, const char* keys)
{
    for (const char* key = keys; *key; ++key)
        QTest::keyClicks(view, QString(QChar(*key)));
}

// Program L holds a keystroke intercept, a close intercept, host notification and window
// services on session A, started by its letter. Program P connects to A and copies the screen;
// every call it makes about those services answers "not started" (or, for window services, that
// they are another thread's) and ends none of L's; it starts a close intercept and notification
// of its own, then calls Reset System, connects again and returns from main without
// disconnecting. What the user typed meanwhile is L's, every key, and Termora's close is still
// held back for L.
TEST_F(PanelbridgeTwoClientsTest, AProgramsServicesAnswerOnlyItAndEndOnlyWithIt)
{
    ScriptedClient l;
    ScriptedClient p;
    ASSERT_NO_FATAL_FAILURE(StartWithLogo());
    ASSERT_TRUE(l.Start());
    ASSERT_TRUE(p.Start());
    ASSERT_EQ(l.Call(9, "NWAIT").code, 0);
    ASSERT_EQ(l.Call(50, "AL").code, 0);
    ASSERT_EQ(l.Call(41, "A").code, 0);
    ASSERT_EQ(l.Call(23, "AB").code, 0);
    ASSERT_EQ(l.Call(101, "A").code, 0);

    ASSERT_EQ(p.Call(1, "A").code, 0) << Described();
    EXPECT_EQ(p.Call(8, {}, 8, 82).data.left(8), QByteArray("LINE TWO"));
    QWidget* view = m_termora.frame->ViewWidget();
    TypeInto(view, "se");
    const struct
    {
        const char* what;
        std::uint16_t function;
        std::string text;
        int length;
        int code;
    } notStarted[] = {
        {"get key", 51, "A", 8, 8},
        {"post intercept status, accept", 52, "AA", -1, 8},
        {"post intercept status, reject", 52, "AR", -1, 8},
        {"stop keystroke intercept", 53, "A", -1, 8},
        {"query close intercept", 42, "A", -1, 8},
        {"stop close intercept", 43, "A", -1, 0},
        {"query host update", 24, "A", -1, 8},
        {"stop host notification", 25, "A", -1, 8},
        {"query window coordinates", 103, "A", 17, 1},
        {"connect window services", 101, "A", -1, 11},
    };
    const auto asP = [&](const char* when) {
        for (const auto& call : notStarted)
            EXPECT_EQ(p.Call(call.function, call.text, call.length).code, call.code)
                << when << ": " << call.what;
    };
    asP("connected");

    // P's own close intercept and notification, ended by its Reset System with nothing of L's.
    ASSERT_EQ(p.Call(41, "A").code, 0);
    ASSERT_EQ(p.Call(23, "AP").code, 0);
    TypeInto(view, "cr");
    EXPECT_EQ(p.Call(21).code, 0);
    asP("after its Reset System");
    ASSERT_EQ(p.Call(1, "A").code, 0) << Described();
    EXPECT_EQ(p.Call(5).code, 0);
    p.End();
    TypeInto(view, "et");

    // Every key is L's, in order.
    std::string keys;
    for (int i = 0; i < 6; ++i) {
        const ScriptedClient::Answer key = l.Call(51, "A", 8);
        EXPECT_EQ(key.code, 0) << i << Described();
        keys += key.data.mid(1, 2).toStdString();
    }
    EXPECT_EQ(keys, "AsAeAcArAeAt");
    EXPECT_EQ(l.Call(51, "A", 8).code, 25);
    // L's close intercept still holds Termora's close back, and L is told.
    EXPECT_EQ(l.Call(42, "A").code, 0);
    EXPECT_FALSE(m_termora.frame->close());
    EXPECT_EQ(l.Call(42, "A").code, 26);
    EXPECT_NE(l.Call(24, "A").code, 8);
    EXPECT_EQ(l.Call(103, "A", 17).code, 0);
    EXPECT_FALSE(Session()->StatusMessage().contains(QStringLiteral("ended"))) << Described();
    for (const std::uint16_t stop : {53, 43, 25, 102})
        EXPECT_EQ(l.Call(stop, "A").code, 0) << stop;
}

// Under an ordinary user's Termora, a program that turned dumping off (as programs that keep
// secrets do), whose /proc entries the kernel gives to root, still runs as this user's: its
// connection stays its own (another program's Connect answers 11), and its intercept and
// reservation stay, whatever request or check meets them.
TEST_F(PanelbridgeTwoClientsTest, AProgramThatTurnedDumpingOffIsNotTakenForEnded)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    ScriptedClient secretive;
    ScriptedClient other;
    ASSERT_NO_FATAL_FAILURE(StartWithLogo());
    ASSERT_TRUE(secretive.Start(ScriptedClient::Dumping::Off));
    ASSERT_TRUE(other.Start());
    ASSERT_EQ(secretive.Call(1, "A").code, 0) << Described();
    ASSERT_EQ(secretive.Call(9, "NWAIT").code, 0);
    ASSERT_EQ(secretive.Call(50, "AL").code, 0);
    ASSERT_EQ(secretive.Call(11).code, 0);

    EXPECT_EQ(other.Call(1, "A").code, 11);
    EXPECT_EQ(other.Call(22, "A", 18).code, 0);
    EXPECT_FALSE(Session()->Hllapi().EndServicesOfEndedPrograms());
    EXPECT_TRUE(Session()->Hllapi().Keyboard().reserved);
    EXPECT_TRUE(Session()->Hllapi().Intercepting());
    EXPECT_EQ(other.Call(1, "A").code, 11);
    EXPECT_FALSE(Session()->StatusMessage().contains(QStringLiteral("ended"))) << Described();
    EXPECT_EQ(secretive.Call(12).code, 0);
    TypeInto(m_termora.frame->ViewWidget(), "q");
    const ScriptedClient::Answer key = secretive.Call(51, "A", 8);
    EXPECT_EQ(key.code, 0) << Described();
    EXPECT_EQ(key.data.mid(1, 2), QByteArray("Aq"));
}

// A program stops inside a call holding the lock (a debugger's breakpoint) for longer than
// Termora ever waits for it; meanwhile the user closes session A and opens it again. The session
// opens at once and takes its letter once the lock frees: programs list it and connect to it.
TEST_F(PanelbridgeTwoClientsTest, ASessionReopenedWhileTheLockIsHeldLongTakesItsLetterWhenItFrees)
{
    ScriptedClient connected;
    ScriptedClient holder;
    ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(connected, holder));
    SilentWindow silent;
    ASSERT_TRUE(silent.Listen());
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    ASSERT_NE(access, nullptr);
    {
        const hllshared::HllSharedView view = access->LockHllapiSharedMemory();
        ASSERT_TRUE(view.IsValid());
        view.RecordForLetter('K')->FrameWindow = SilentWindow::kHandle;
        access->UnlockHllapiSharedMemory();
    }
    holder.Send(1, "K");
    ASSERT_TRUE(platform::pumpUntil([&silent] { return silent.CallerHoldsTheLock(); }, kHostWaitMs));
    holder.Stop();

    m_termora.frame->CloseSession(Session());
    testsupport::ScriptedMessageBoxes boxes;
    CTermoraSession* again = OpenWithLogo(QStringLiteral("LOGO"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(boxes.requests().empty()) << boxes.requests()[0].text.toStdString();
    EXPECT_EQ(again->Hllapi().ShortNameIndex(), -1);
    // Held past the longest wait for the lock there is.
    platform::pumpUntil([] { return false; }, HllapiKernelObjects::kLockTimeoutMs + 2000);
    ASSERT_TRUE(SilentWindow::LockIsHeld()) << "the stopped " << holder.Described();

    holder.Kill();
    ASSERT_TRUE(platform::pumpUntil([&] { return again->Hllapi().ShortNameIndex() == 0; },
                                    kHostWaitMs));
    ASSERT_NE(Record('A'), nullptr);
    EXPECT_EQ(Record('A')->FrameWindow, access->FrameWindowHandle());
    EXPECT_EQ(Record('A')->OwnerThreadId, 0u);
    {
        // The silent window is no session a program should list.
        const hllshared::HllSharedView view = access->LockHllapiSharedMemory();
        ASSERT_TRUE(view.IsValid());
        view.RecordForLetter('K')->FrameWindow = 0;
        access->UnlockHllapiSharedMemory();
    }
    const ScriptedClient::Answer sessions = connected.Call(10, {}, 12);
    EXPECT_EQ(sessions.code, 0);
    EXPECT_EQ(sessions.length, 1u);
    EXPECT_EQ(sessions.data.left(5), QByteArray("ALOGO"));
    EXPECT_EQ(connected.Call(1, "A").code, 0) << Described();
    EXPECT_EQ(connected.Call(8, {}, 8, 82).data.left(8), QByteArray("LINE TWO"));
}

// A waiting Get Key (the default, no NWAIT) of a program without an intercept of its own on the
// session answers 8 at once, although another program's intercept runs there. That program's
// waiting Get Key waits without work until the user types: over two seconds it uses little of
// the processor, then it has the key.
TEST_F(PanelbridgeTwoClientsTest, AWaitingGetKeyAnswersAtOnceOrWaitsWithoutWork)
{
    ScriptedClient taker;
    ScriptedClient other;
    ASSERT_NO_FATAL_FAILURE(StartWithLogo());
    ASSERT_TRUE(taker.Start());
    ASSERT_TRUE(other.Start());
    ASSERT_EQ(taker.Call(50, "AL").code, 0);
    EXPECT_EQ(other.Call(51, "A", 8).code, 8);

    const unsigned long long before = processTicks(taker.ProcessId());
    taker.Send(51, "A", 8);
    platform::pumpUntil([] { return false; }, 2000);
    const unsigned long long used = processTicks(taker.ProcessId()) - before;
    EXPECT_FALSE(taker.HasAnswer());
    // A tenth of the time at most; a loop that asks again at once keeps a third of a core busy.
    EXPECT_LT(used, static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK)) / 5);
    TypeInto(m_termora.frame->ViewWidget(), "k");
    const ScriptedClient::Answer key = taker.Answered();
    EXPECT_EQ(key.code, 0) << Described();
    EXPECT_EQ(key.data.mid(1, 2), QByteArray("Ak"));
}

// The C example of the Panelbridge guide, built from C against the header, prints the screen.
TEST_F(PanelbridgePeerTest, TheCExamplePrintsTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLogo());
    const auto run = [](const QString& letter, QByteArray& output) {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(PANELBRIDGE_SHOW_SCREEN), {letter});
        if (!program.waitForStarted()
            || !platform::pumpUntil([&] { return program.state() == QProcess::NotRunning; },
                                    kHostWaitMs))
            return -1;
        output = program.readAll();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    };
    QByteArray output;
    EXPECT_EQ(run(QStringLiteral("A"), output), 0) << output.toStdString();
    const QList<QByteArray> rows = output.split('\n');
    ASSERT_GE(rows.size(), 24) << output.toStdString();
    EXPECT_TRUE(rows[0].contains("TEST 3270 PEER")) << output.toStdString();
    EXPECT_TRUE(rows[1].contains("LINE TWO")) << output.toStdString();
    EXPECT_EQ(rows[0].size(), 80);
    // No session Z: the return code of Connect Presentation Space is the exit status.
    EXPECT_EQ(run(QStringLiteral("Z"), output), 1) << output.toStdString();
}
