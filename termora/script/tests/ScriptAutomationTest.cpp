// The commands that drive sessions, wait on screens, ask the user and talk DDE, run as small
// scripts through the host against the recording session and frame; the windows offscreen.
#include "common/DialogButtons.h"
#include "platform/DdeCodes.h"
#include "platform/DdeServer.h"
#include "termora/dialogs/CCheckListDialog.h"
#include "termora/model/tests/QStringPrinting.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/CTermoraScriptPromptDialog.h"
#include "termora/script/CTermoraScriptScanDlg.h"
#include "termora/script/CTextBoxDialog.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptDdeClient.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptRtfText.h"
#include "termora/script/ScriptStrings.h"
#include "termora/script/tests/FakeScriptFrame.h"
#include "testsupport/DrawnTabOrder.h"
#include "testsupport/RecordingAutomation.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using PromptIds = CTermoraScriptPromptDialog::Control;
using ScanIds = CTermoraScriptScanDlg::Control;
using TextBoxIds = CTextBoxDialog::Control;

namespace {

using scripttest::FakeScriptFrame;

// Finds a window by its class, since the scripts open the windows and the tests get no pointer to
// them. A closed window can stay among the top-level widgets until it is deleted, hence the check
// for hidden. The first match is returned, so a test that needs a count has to go through the
// widgets itself.
template <typename Window>
Window* OpenWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && !window->isHidden())
            return window;
    return nullptr;
}

// Runs script texts through a real ScriptHost against the recording sessions and frame. The tests
// share one rhythm: Start launches a script, Settle advances it until nothing more is posted, then
// the test changes the session, fires a timer or clicks in a window and settles again. Value and
// Ended read the outcome.
class ScriptAutomationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reports are built from numbered texts, so the table has to be in place before a script
        // runs.
        platform::StringTable::install(kScriptStrings, kScriptStringCount);
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        // Windows that closed themselves go before the session they watched, and text boxes
        // that live by themselves go with the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<CTextBoxDialog*>(widget); box && !box->isHidden())
                box->reject();
        // Carries out the deletions that reject scheduled, so that no window is left for the next
        // test to find.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts a script of the text on the session (or none). The cases write ", " for
    // readability; the language continues a statement on the next line after a comma followed by
    // a blank, so the blanks go.
    std::uint32_t Start(QString text, SessionAutomation* on)
    {
        // The replacement also reaches inside quotes, so a text with a comma and a blank would
        // arrive changed. The parameters "a", one become "a",one.
        text.replace(QStringLiteral(", "), QStringLiteral(","));
        // Each start gets a file of its own, which keeps the new script apart from an earlier one
        // that the host may still hold.
        const QString path = m_dir.filePath(QStringLiteral("s%1.scr").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        EXPECT_TRUE(host.Run(on, path, false));
        // The id isn't asked of the host: the fixture counts its starts and relies on ids being
        // given out in order from 1. A script started on the host by another way would put the
        // count out of step.
        return ++m_started;
    }

    // Steps the scripts and turns Qt's loop until nothing is posted; the scripts that ended.
    std::vector<std::uint32_t> Settle()
    {
        std::vector<std::uint32_t> ended;
        // The bound keeps a script that posts without end from hanging the test. Qt's events come
        // first in each round because a window's reaction to them may be what posts the next
        // script event; deferred deletions are sent by hand because processEvents leaves them
        // alone.
        for (int round = 0; round < 1000; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (frame.events.empty())
                break;
            while (!frame.events.empty()) {
                // Copied before the pop, since running the script may add to the same queue; the
                // inner loop takes those events too.
                const auto [id, end] = frame.events.front();
                frame.events.pop_front();
                // End events are collected and not handed on. The host therefore still finds a
                // script that has ended, and Value can read its variables. A test that needs the
                // host to finish with a script has to pass the end event on itself.
                if (end)
                    ended.push_back(id);
                else
                    host.OnScriptEvent(id, false);
            }
        }
        return ended;
    }

    // Plays a timer running out. It first checks that the script asked the frame for this timer
    // and that it hasn't been killed, so a script that isn't waiting fails the test. The timer
    // isn't removed here, and the script goes on only as far as the host takes it at once, so
    // callers settle afterwards.
    void FireTimer(std::uint32_t id)
    {
        CTermoraScript* script = host.Find(id);
        ASSERT_NE(script, nullptr);
        ASSERT_TRUE(frame.timers.count(script->TimerId()));
        host.OnTimer(script->TimerId());
    }

    // The markers "<gone>" and "<unset>" tell a script that the host no longer knows, and a
    // variable that was never set, from a variable that holds an empty text.
    QString Value(std::uint32_t id, const QString& name)
    {
        CTermoraScript* script = host.Find(id);
        if (!script)
            return QStringLiteral("<gone>");
        const auto found = script->Variables().find(name);
        return found == script->Variables().end() ? QStringLiteral("<unset>") : found->second;
    }
    // A script that the host no longer knows counts as ended.
    bool Ended(std::uint32_t id) { return !host.Find(id) || host.Find(id)->Ended(); }

    QTemporaryDir m_dir;
    int m_files = 0;
    std::uint32_t m_started = 0;
    // The session outlives the host, whose scripts and windows watch it.
    automationtest::RecordingAutomation session;
    automationtest::RecordingAutomation second;
    FakeScriptFrame frame;
    // Declared last and so destroyed first, while the frame it was given and the sessions are
    // still there.
    ScriptHost host {frame};
};

// ---- waitfor and wait ----

TEST_F(ScriptAutomationTest, WaitForFindsTextsInOrderAcrossRowsAndWithCase)
{
    // No answers are prepared, because none of these scripts should open a message box.
    testsupport::ScriptedMessageBoxes boxes;
    // In the second case ERROR stands below SIGN ON on the screen and still wins, so the order of
    // the pairs in the statement decides, not the place on the screen. In the third, "sign on"
    // comes first but is passed over because its case differs, and the second pair's label is
    // taken.
    struct Case
    {
        const char* script;
        const char* result;
    };
    // Row 1 ends with "REA", row 2 starts with "DY"; "SIGN ON" and "ERROR" are both shown.
    const Case cases[] = {
        {"waitfor \"READY\"\n$r = \"single\"\n", "single"},
        {"waitfor \"ERROR\", bad:, \"SIGN ON\", good:\n$r = \"none\"\nexit\n"
         "good:\n$r = \"good\"\nexit\nbad:\n$r = \"bad\"\n", "bad"},
        {"waitfor \"sign on\", lower:, \"SIGN ON\", upper:\nexit\nlower:\n$r = \"lower\"\nexit\n"
         "upper:\n$r = \"upper\"\n", "upper"},
    };
    // Positions count cells from 0 on rows of 80. Cells 77 to 79 end row 1 and cell 80 starts row
    // 2, so READY is found only when the rows are searched as one run of text.
    session.Write(77, QStringLiteral("REA"));
    session.Write(80, QStringLiteral("DY"));
    session.Write(200, QStringLiteral("SIGN ON"));
    session.Write(300, QStringLiteral("ERROR"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::uint32_t id = Start(QString::fromUtf8(c.script), &session);
        Settle(); // the scan posted when the dialog opens finds the text without host data
        EXPECT_EQ(Value(id, QStringLiteral("$r")), QString::fromUtf8(c.result));
        EXPECT_TRUE(Ended(id));
        // The scan window has to be gone although the host still holds the ended script.
        EXPECT_EQ(OpenWindow<CTermoraScriptScanDlg>(), nullptr);
    }
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ScriptAutomationTest, WaitForWaitsForHostDataAndTakesTheTimeOutLabel)
{
    testsupport::ScriptedMessageBoxes boxes;
    // With `hidden` the scan window exists but isn't shown, so it is reached through the script's
    // automation state; OpenWindow would pass over it.
    const std::uint32_t id = Start(QStringLiteral(
        "waitfor \"Ready\", ready:, \"TIMED OUT\", timeout:, hidden\n"
        "exit\nready:\n$r = \"ready\"\nexit\ntimeout:\n$r = \"timed out\"\n"), &session);
    Settle();
    ASSERT_FALSE(Ended(id));
    ASSERT_TRUE(host.Find(id)->Automation().scanDialog);
    EXPECT_TRUE(host.Find(id)->Automation().scanDialog->isHidden());
    // A local edit is no host data: no scan.
    session.Write(400, QStringLiteral("TIMED OUT"));
    session.Update(SessionObserver::kPsUpdated, false);
    Settle();
    EXPECT_FALSE(Ended(id));
    // The text was on the screen for the update before as well and only the flag differs, so it is
    // the host flag that sets off the scan.
    session.Update(SessionObserver::kPsUpdated, true);
    Settle();
    EXPECT_EQ(Value(id, QStringLiteral("$r")), QStringLiteral("timed out"));
    EXPECT_EQ(host.Find(id)->Automation().matchedText, QStringLiteral("TIMED OUT"));

    // Any host update: the list shows it and the next host data goes on.
    const std::uint32_t any = Start(QStringLiteral("waitfor \"\"\n$r = \"updated\"\n"), &session);
    Settle();
    auto* dialog = OpenWindow<CTermoraScriptScanDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QListWidget*>(ControlName(ScanIds::List))->item(0)->text(),
              QStringLiteral("<<Any host update>>"));
    EXPECT_FALSE(Ended(any));
    // With no text to look for, a change of the status line alone is enough, provided that it
    // comes from the host.
    session.Update(SessionObserver::kOiaUpdated, true);
    Settle();
    EXPECT_EQ(Value(any, QStringLiteral("$r")), QStringLiteral("updated"));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ScriptAutomationTest, WaitForButtonsAndLostConnection)
{
    // The one answer is for the report of the lost connection at the end; the two button cases
    // open no message box.
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
    const QString text = QStringLiteral(
        "waitfor \"NEVER\", there:\n$r = \"after\"\nexit\nthere:\n$r = \"label\"\n");
    const std::uint32_t scan = Start(text, &session);
    Settle();
    auto* dialog = OpenWindow<CTermoraScriptScanDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Script Processing: Session 1"));
    // This button gives up the wait and not the script: the statement after waitfor runs, so $r
    // becomes "after", and the label there: isn't taken.
    dialog->findChild<QPushButton*>(ControlName(ScanIds::CancelScan))->click();
    Settle();
    EXPECT_EQ(Value(scan, QStringLiteral("$r")), QStringLiteral("after"));

    const std::uint32_t cancelled = Start(text, &session);
    Settle();
    // Cancel ends the whole script, so neither assignment runs and $r stays unset.
    DialogButtons::Cancel(*OpenWindow<CTermoraScriptScanDlg>())->click();
    Settle();
    EXPECT_TRUE(Ended(cancelled));
    EXPECT_EQ(Value(cancelled, QStringLiteral("$r")), QStringLiteral("<unset>"));

    const std::uint32_t lost = Start(text, &session);
    Settle();
    // The state is changed before the update because the update is what makes the script look at
    // it. After OK to the report, the script goes on behind waitfor as if the scan had been given
    // up.
    session.connection = ConnectionState::Idle;
    session.Update(SessionObserver::kPsUpdated, true);
    Settle();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("Script scan failed due to connection failure."));
    EXPECT_EQ(Value(lost, QStringLiteral("$r")), QStringLiteral("after"));
}

TEST_F(ScriptAutomationTest, WaitForRefusesBadPairsWithReports)
{
    // Eleven pairs of text and label are more than the statement takes.
    QString eleven;
    for (int i = 0; i < 11; ++i)
        eleven += QStringLiteral("\"t%1\", l%1, ").arg(i);
    // Removes the last comma and blank, which would otherwise add an empty parameter to the line.
    eleven.chop(2);
    struct Case
    {
        QString line;
        const char* message;
    };
    // A label is counted by its place among all parameters, so the one missing after "b" is
    // parameter 4, while a missing text is counted by pair: the empty one in the second pair is
    // scan string 2. `hidden` alone is an option and leaves nothing to wait for. A variable that
    // holds an empty text counts as no label.
    const Case cases[] = {
        {QStringLiteral("waitfor \"a\", one, \"b\""), "Parameter 4 must contain a label"},
        {QStringLiteral("waitfor hidden"), "A required parameter is missing"},
        {QStringLiteral("waitfor \"a\", one, \"\", two"), "Scan string 2 is missing"},
        {QStringLiteral("waitfor \"a\", one, \"b\", $empty"), "Parameter 4 must contain a label"},
        {QStringLiteral("waitfor ") + eleven, "Too many parameters specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Set up anew for each case so that the count starts at zero. Cancel ends the script at
        // its first report, which is why one request is expected.
        testsupport::ScriptedMessageBoxes boxes {platform::IDCANCEL};
        const std::uint32_t id = Start(QStringLiteral("$empty = \"\"\n") + c.line + u'\n', &session);
        Settle();
        ASSERT_EQ(boxes.requests().size(), 1u);
        // Only the end is compared, because a report opens with the file, the line and the
        // command.
        EXPECT_TRUE(boxes.requests()[0].text.endsWith(QString::fromUtf8(c.message)))
            << boxes.requests()[0].text.toStdString();
        EXPECT_TRUE(Ended(id));
        EXPECT_EQ(OpenWindow<CTermoraScriptScanDlg>(), nullptr);
    }
    // Without a session.
    testsupport::ScriptedMessageBoxes boxes {platform::IDCANCEL};
    Start(QStringLiteral("waitfor \"x\"\n"), nullptr);
    Settle();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(QStringLiteral("Terminal Emulation is not active")));
}

TEST_F(ScriptAutomationTest, LongWaitRunsInMinutePeriodsAndBadValuesReport)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK, platform::IDOK};
    // 150000 ms are split into 60000, 60000 and 30000, so the timer has to fire three times before
    // $r is set. The waits after it are zero, negative and not a number; each is reported and OK
    // lets the script go on to the next.
    const std::uint32_t id = Start(QStringLiteral(
        "wait 150000\n$r = \"done\"\nwait 0\nwait -5\nwait \"soon\"\n"), &session);
    Settle();
    for (int period = 0; period < 3; ++period) {
        EXPECT_EQ(Value(id, QStringLiteral("$r")), QStringLiteral("<unset>"));
        FireTimer(id);
        Settle();
    }
    // Three entries and no more: the refused waits asked for no timer.
    EXPECT_EQ(frame.durations, (std::vector<std::uint32_t> {60000, 60000, 30000}));
    EXPECT_EQ(Value(id, QStringLiteral("$r")), QStringLiteral("done"));
    ASSERT_EQ(boxes.requests().size(), 3u);
    for (const auto& request : boxes.requests())
        EXPECT_TRUE(request.text.endsWith(QStringLiteral(
            "Invalid wait parameter; a valid wait time is between 1 and 2147483647 milliseconds")));
}

// ---- typing, keys and positions ----

TEST_F(ScriptAutomationTest, TypeKeyAndCursorGoThroughTheSession)
{
    testsupport::ScriptedMessageBoxes boxes;
    // The keyboard is locked from the start. Typed characters and Reset still reach the session,
    // so five entries are logged before Enter has to wait.
    session.keyboard.locked = true;
    const std::uint32_t id = Start(QStringLiteral(
        "type \"ab\", \"cd\"\nkey \"Reset\"\nkey \"enter\"\ncursorto 1\ncursorto 2, 80\n"), &session);
    Settle();
    // Reset is taken while locked; Enter waits, retrying every 100 ms.
    EXPECT_EQ(session.log, (QStringList {"type a", "type b", "type c", "type d", "key 32947"}));
    FireTimer(id);
    Settle();
    // The retry found the keyboard still locked: nothing was added to the log, and a second wait
    // of 100 ms was asked for.
    EXPECT_EQ(session.log.size(), 5);
    EXPECT_EQ(frame.durations, (std::vector<std::uint32_t> {100, 100}));
    session.keyboard.locked = false;
    // Unlocking isn't enough by itself. While typed-ahead input is waiting, Enter is held back for
    // another round, or it would overtake that input.
    frame.sessions.typeAhead = true;
    FireTimer(id);
    Settle();
    EXPECT_EQ(session.log.size(), 5);
    frame.sessions.typeAhead = false;
    FireTimer(id);
    Settle();
    EXPECT_TRUE(Ended(id));
    // The last two come from cursorto, whose key code is 50000 plus the cell counted from 0.
    // Position 1 gives 50000, and row 2, column 80 gives (2 - 1) * 80 + 80 - 1 = 159, so 50159.
    EXPECT_EQ(session.log.mid(5), (QStringList {"key 32913", "key 50000", "key 50159"}));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ScriptAutomationTest, KeyNamesCommandsAndControlKeys)
{
    automationtest::RecordingAutomation& vt = second;
    // A character terminal takes Ctrl with a letter as a control character: C is the third letter,
    // so character 3 is typed. The other session, whose family is left as it was created, has no
    // such key and gets a report.
    vt.family = kFamilyVt220;
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
    Start(QStringLiteral("key \"Ctrl+C\"\n"), &vt);
    Settle();
    ASSERT_EQ(vt.log.size(), 1);
    EXPECT_EQ(vt.log[0], QStringLiteral("type ") + QChar(3));
    Start(QStringLiteral("key \"Ctrl+C\"\n"), &session);
    Settle();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(QStringLiteral("Invalid key name: Ctrl+C")));
    EXPECT_TRUE(session.log.isEmpty());
    // A 3278 gone on in NVT takes its own family's key names (NVT's line keys are those), and
    // Ctrl keys as a character session.
    vt.log.clear();
    vt.family = kFamily3278;
    vt.runningFamily = kFamilyNvt;
    Start(QStringLiteral("key \"Enter\"\nkey \"Ctrl+D\"\n"), &vt);
    Settle();
    EXPECT_EQ(vt.log, (QStringList {QStringLiteral("key 32913"), QStringLiteral("type ") + QChar(4)}));
    // A general command works without a session; Exit is posted and the script goes at once.
    const std::uint32_t exit = Start(QStringLiteral("key \"HostExit\"\n$r = 1\n"), nullptr);
    Settle();
    // The command is posted and not sent, so it is carried out after the script has let go.
    EXPECT_EQ(frame.sessions.log, QStringList {"post 57665"});
    EXPECT_TRUE(Ended(exit));
    EXPECT_EQ(Value(exit, QStringLiteral("$r")), QStringLiteral("<unset>"));
}

TEST_F(ScriptAutomationTest, CursorAndSelectionRangesAndForms)
{
    // The screen has 24 rows of 80, so 1920 is the last position and 1921 lies one past it. With
    // two parameters the first is the row and the second the column, both counted from 1: column
    // 81 and row 0 are out of range.
    struct Case
    {
        const char* line;
        const char* outcome; // the selection, the key, or the report's parameter
    };
    session.Write(2 * 80 + 78, QStringLiteral("XYZW")); // "XY" ends row 3, "ZW" starts row 4
    // Row 5, column 75 with length 10 would reach column 84 and is cut at the row's end. Corners
    // given in the wrong order come out sorted. "XYZ" is found across two rows, but the selection
    // stops at the end of the first. As a rectangle, columns 79 to 80 of rows 3 and 4 hold "XY"
    // and not "ZW", which stands in columns 1 and 2, so that text isn't found; without `rect` the
    // area between the corners includes it.
    const Case cases[] = {
        {"cursorto 1921", "Parameter 1 is invalid"},
        {"cursorto 2, 81", "Parameter 2 is invalid"},
        {"cursorto 0, 1", "Parameter 1 is invalid"},
        {"editselect 5, 75, 10", "select 4,74 4,79"},
        {"editselect 10, 20, 5, 1", "select 4,0 9,19"},
        {"editselect 5, 1, 10, 20", "select 4,0 9,19"},
        {"editselect \"XYZ\"", "select 2,78 2,79"},
        {"editselect 161, 0", "Parameter 2 is invalid"},
        {"editselect \"ZW\", 3, 1, 4, 10", "select 3,0 3,1"},
        {"editselect \"ZW\", 3, 79, 4, 80, rect", "Parameter 1 is invalid"},
        {"editselect \"Y\", 3, 79, 4, 80, RECT", "select 2,79 2,79"},
        {"editselect \"Y\", 3, 79, 4, 80, box", "Parameter 6 is invalid"},
        {"editselect \"nowhere\"", "Parameter 1 is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::ScriptedMessageBoxes boxes {platform::IDCANCEL};
        // The frame serves all the cases, so the selection of the case before has to go.
        frame.sessions.log.clear();
        Start(QString::fromUtf8(c.line) + u'\n', &session);
        Settle();
        const QString outcome = QString::fromUtf8(c.outcome);
        // The expected outcome tells which check applies: a selection must come without a report,
        // and a report must be the single one.
        if (outcome.startsWith(u"select")) {
            EXPECT_EQ(frame.sessions.log, QStringList {outcome});
            EXPECT_TRUE(boxes.requests().empty());
        } else {
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.requests()[0].text.endsWith(outcome));
        }
    }
}

// ---- sessions, TLS, printer and transfer ----

TEST_F(ScriptAutomationTest, SessionAndConnectChooseNumbersAndMove)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK, platform::IDOK};
    automationtest::RecordingAutomation& other = second;
    // The scripts write the name in lower case, so finding this session depends on a comparison
    // that ignores case.
    other.name = QStringLiteral("Payroll");
    frame.sessions.profiles[QStringLiteral("Payroll")] = QString();
    frame.sessions.opened = &other;
    // `session 3` names a number where nothing is open, and `connect` then opens the profile there
    // and moves the script to it, so "x" is typed into the new session. The remaining statements
    // fail in turn: an unknown name, a number below 1, a number above the 4 slots and a name that
    // no session has. Their reports don't end the script.
    const std::uint32_t id = Start(QStringLiteral(
        "session 3\nconnect \"payroll\"\ntype \"x\"\nconnect \"nobody\"\n"
        "session 0\nsession 9\nsession \"ghost\"\n"), nullptr);
    Settle();
    EXPECT_EQ(frame.sessions.log, QStringList {"open 3 payroll"});
    EXPECT_EQ(host.Find(id)->Session(), &other);
    EXPECT_EQ(other.log, QStringList {"type x"});
    ASSERT_EQ(boxes.requests().size(), 4u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(QStringLiteral("Session 'nobody' not found")));
    EXPECT_TRUE(boxes.requests()[1].text.endsWith(
        QStringLiteral("'0' is not a valid session number; Specify a number from 1 to 4")));
    EXPECT_TRUE(boxes.requests()[2].text.contains(QStringLiteral("'9' is not a valid")));
    EXPECT_TRUE(boxes.requests()[3].text.contains(QStringLiteral("'ghost' is not a valid")));

    // By name: the script moves to the open session and activates it.
    frame.sessions.numbered[1] = &session;
    frame.sessions.log.clear();
    const std::uint32_t move = Start(QStringLiteral("session \"payroll\"\ntype \"y\"\n"), &session);
    Settle();
    // The first script left Payroll open under number 3, so it is found by name and activated; no
    // second "open" is logged.
    EXPECT_EQ(frame.sessions.log, QStringList {"activate Payroll"});
    EXPECT_EQ(other.log.last(), QStringLiteral("type y"));
    EXPECT_TRUE(Ended(move));
}

TEST_F(ScriptAutomationTest, SslConnectWaitsForTheHandshakeAndReportsAFailure)
{
    // OK to the failure's report: the script ends all the same.
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDCANCEL};
    const QString text = QStringLiteral("sslconnect \"tlsv1.2\"\ntype \"secret\"\n");
    const std::uint32_t ok = Start(text, &session);
    Settle();
    // 5 is the version code that "tlsv1.2" is turned into.
    EXPECT_EQ(frame.sessions.log, QStringList {"tls 5"});
    EXPECT_TRUE(session.log.isEmpty()); // nothing is typed before the handshake ended
    // An empty text means that the handshake succeeded, and the script goes on to its next
    // statement.
    frame.sessions.tlsDone(QString());
    Settle();
    EXPECT_TRUE(Ended(ok));
    // "secret" has six characters, and each is logged as one entry.
    EXPECT_EQ(session.log.size(), 6);

    session.log.clear();
    const std::uint32_t failed = Start(text, &session);
    Settle();
    // Any other text is the reason of the failure and appears at the end of the report.
    frame.sessions.tlsDone(QStringLiteral("the handshake failed"));
    Settle();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(QStringLiteral("the handshake failed")));
    EXPECT_TRUE(Ended(failed));
    EXPECT_TRUE(session.log.isEmpty()); // the password never went over the plain connection

    // This spelling lacks the "v" that the accepted name has, so the parameter is refused.
    Start(QStringLiteral("sslconnect \"TLS1.2\"\n"), &session);
    Settle();
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(boxes.requests()[1].text.endsWith(QStringLiteral("Parameter 1 is invalid")));
}

TEST_F(ScriptAutomationTest, SetPrtChangesAndRestoresThePrinter)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK};
    // Name, orientation and tray as the session had them: portrait, tray 2. These are the values
    // that "restore" has to bring back.
    frame.sessions.printer = {QStringLiteral("Office"), false, 2};
    frame.sessions.printers = QStringList {QStringLiteral("Office"), QStringLiteral("Lab")};
    frame.sessions.bins = {{QStringLiteral(" Upper "), 1}, {QStringLiteral("Manual"), 4}};
    // Several changes and two refused statements lie between the first change and the restore. If
    // each change saved the printer again, "restore" would bring back "Lab" and not "Office". The
    // tray "Side" is refused because no bin has that name.
    const std::uint32_t id = Start(QStringLiteral(
        "setprt \"Lab\", \"l\", TRAY(manual)\n$a = 1\n"
        "setprt \"application default\", \"L\"\n$b = 1\n"
        "setprt \"Lab\"\n$c = 1\n"
        "setprt \"Nowhere\"\nsetprt \"Lab\", TRAY(\"Side\")\n"
        "setprt \"restore\"\n"), &session);
    Settle();
    EXPECT_TRUE(Ended(id));
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(QStringLiteral("Printer does not exist.")));
    EXPECT_TRUE(boxes.requests()[1].text.endsWith(QStringLiteral("Parameter 2 is invalid")));
    // The first change saved the printer as it was; restore brings it back.
    EXPECT_EQ(frame.sessions.printer.name, QStringLiteral("Office"));
    EXPECT_FALSE(frame.sessions.printer.landscape);
    EXPECT_EQ(frame.sessions.printer.tray, 2);
}

TEST_F(ScriptAutomationTest, SetPrtSteps)
{
    testsupport::ScriptedMessageBoxes boxes;
    frame.sessions.printers = QStringList {QStringLiteral("Lab")};
    frame.sessions.bins = {{QStringLiteral("Manual"), 4}};
    struct Case
    {
        const char* line;
        const char* name;
        bool landscape;
        int tray;
    };
    // Each statement sets all three values afresh: "Lab" alone gives portrait and tray 0 although
    // the case before asked for landscape. "application default" gives an empty printer name.
    // TRAY(manual) matches the bin "Manual" despite its case and yields that bin's number, 4.
    const Case cases[] = {
        {"setprt \"Lab\", \"l\", TRAY(manual)", "Lab", true, 4},
        {"setprt \"application default\", \"L\"", "", true, 0},
        {"setprt \"Lab\"", "Lab", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Start(QString::fromUtf8(c.line) + u'\n', &session);
        Settle();
        EXPECT_EQ(frame.sessions.printer.name, QString::fromUtf8(c.name));
        EXPECT_EQ(frame.sessions.printer.landscape, c.landscape);
        EXPECT_EQ(frame.sessions.printer.tray, c.tray);
    }
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ScriptAutomationTest, FileTransferChecksKeywordsAndPollsTheTransfer)
{
    struct Case
    {
        const char* line;
        const char* message;
    };
    // Each line has one kind of fault, so the single report shows which check caught it. Missing
    // keywords are listed together in one report. The numeric cases lie just outside their ranges:
    // 511 and 65536 for a buffer of 512 to 65535, and 0 for a block size that starts at 1.
    const Case cases[] = {
        {"filetransfer Operation=send, HostFile=A", "required:\n PCFile\nOpsys\n"},
        {"filetransfer Operation=send, HostFile=A, PCFile=/t/a, Opsys=cics, Colour=red",
         "invalid:\n Colour\n"},
        {"filetransfer Operation=send, HostFile=A, PCFile=/t/a, Opsys=cics, HostFile=B",
         "Keyword 'HostFile' specified more than once"},
        {"filetransfer Operation=copy, HostFile=A, PCFile=/t/a, Opsys=cics",
         "Keyword 'Operation' contains an invalid parameter; specify 'send' or 'receive'"},
        {"filetransfer Operation=send, HostFile=A, PCFile=/t/a, Opsys=os/2",
         "Opsys parameter os/2 is invalid; specify 'vm/cms', 'mvs/tso' or 'cics'"},
        {"filetransfer Operation=send, HostFile=A, PCFile=/t/a, Opsys=cics, BufferSize=511",
         "a valid buffer size is between 512 and 65535"},
        {"filetransfer Operation=send, HostFile=A, PCFile=/t/a, Opsys=cics, BufferSize=65536",
         "a valid buffer size is between 512 and 65535"},
        {"filetransfer Operation=send, HostFile=A, PCFile=/t/a, Opsys=mvs/tso, Blksize=0",
         "a valid blocksize is between 1 and 32760"},
        {"filetransfer Operation=receive, HostFile=A, PCFile=/t/a, Opsys=cics, PCOptions=keep",
         "specify 'replace', 'prompt' or 'append'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::ScriptedMessageBoxes boxes {platform::IDCANCEL};
        Start(QString::fromUtf8(c.line) + u'\n', &session);
        Settle();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.endsWith(QString::fromUtf8(c.message)))
            << boxes.requests()[0].text.toStdString();
    }
    // None of the faulty lines got as far as the session.
    EXPECT_TRUE(session.transferRequests.empty());
    // A transfer that does not start is reported by its reason's numbered text, or by the
    // session's own message when it gave one.
    struct Refusal
    {
        transfer::StartResult result;
        const char* message;
        const char* text;
    };
    // PcFileError appears twice: without a message from the session its numbered text is used, and
    // with one that message takes its place.
    const Refusal refusals[] = {
        {transfer::StartResult::ReplaceDeclined, "",
         "File transfer cancelled: the PC file was not replaced."},
        {transfer::StartResult::PcFileNotFound, "",
         "File transfer not started: the PC file was not found."},
        {transfer::StartResult::PcFileError, "",
         "File transfer not started: the PC file cannot be used."},
        {transfer::StartResult::CommandRefused, "",
         "File transfer not started: the host command could not be typed."},
        {transfer::StartResult::Busy, "", "File transfer not started: a transfer is already running."},
        {transfer::StartResult::NotAvailable, "", "File transfer is not available in this session."},
        {transfer::StartResult::PcFileError, "Disk full", "Disk full"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.text);
        testsupport::ScriptedMessageBoxes boxes {platform::IDCANCEL};
        session.transferAnswer = c.result;
        session.transfer.message = QString::fromUtf8(c.message);
        const std::uint32_t refused = Start(
            QStringLiteral("filetransfer Operation=send, HostFile=A, PCFile=/t/a, Opsys=cics\n"
                           "$r = 1\n"),
            &session);
        Settle();
        EXPECT_TRUE(Ended(refused));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.endsWith(QString::fromUtf8(c.text)))
            << boxes.requests()[0].text.toStdString();
    }
    // Clears what the refusals left behind, so that the request examined below is the first in the
    // list and the session accepts it.
    session.transferRequests.clear();
    session.transfer.message.clear();
    session.transferAnswer = transfer::StartResult::Started;

    testsupport::ScriptedMessageBoxes boxes;
    const std::uint32_t id = Start(QStringLiteral(
        "filetransfer Operation=receive, HostFile=\"PAY DATA A\", PCFile=/t/pay.txt, Opsys=vm/cms, "
        "Options=\"ASCII CRLF APPEND\", Mode=screenimage\n$r = \"after\"\n"), &session);
    Settle();
    ASSERT_EQ(session.transferRequests.size(), 1u);
    const TransferRequest& request = session.transferRequests[0];
    EXPECT_TRUE(request.IsDownload());
    // ASCII and CRLF are taken out of Options and become flags, which leaves APPEND as the option
    // text. The mode adds ScreenImage and `receive` adds Download; Quiet is set although the
    // statement doesn't ask for it.
    EXPECT_EQ(request.flags, transfer::Ascii | transfer::Crlf | transfer::ScreenImage
                                 | transfer::Download | transfer::Quiet);
    EXPECT_EQ(request.options, QStringLiteral("APPEND"));
    EXPECT_EQ(request.hostFile, QStringLiteral("PAY DATA A"));
    EXPECT_EQ(request.hostSystem, transfer::HostSystem::VmCms);
    EXPECT_TRUE(session.transfer.active);
    // The first firing finds the transfer still active, so the script asks for another wait and $r
    // stays unset. Once `active` is cleared, the next firing lets it go on. The two waits are 200
    // ms and then 500 ms.
    FireTimer(id);
    Settle();
    EXPECT_EQ(Value(id, QStringLiteral("$r")), QStringLiteral("<unset>"));
    session.transfer.active = false;
    FireTimer(id);
    Settle();
    EXPECT_EQ(Value(id, QStringLiteral("$r")), QStringLiteral("after"));
    EXPECT_EQ(frame.durations, (std::vector<std::uint32_t> {200, 500}));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ScriptAutomationTest, FileTransferCodePageThatDoesNotLoad)
{
    // The file is closed, and so written out, when the local QFile goes at the end of the lambda;
    // a script can then read it by the returned path.
    const auto write = [this](const QString& name, const QByteArray& content) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    const QString good = write(QStringLiteral("good.cpg"),
                               "Name Other\nCodePage 500\nBegin\nAD 41\n");
    // G is no hexadecimal digit, so U+00G1 can't be read as a code.
    const QString bad = write(QStringLiteral("bad.cpg"), "Begin UNICODE\nU+00G1 000000C1\n");
    // Only a path: no file is made under this name.
    const QString missing = m_dir.filePath(QStringLiteral("none.cpg"));
    struct Case
    {
        const char* name;
        QString language;
        int answer;
        std::size_t boxes; // the file's own fault, then "Unable to load Code Page"
        bool started;
    };
    // The user's answer decides whether the transfer starts without the code page: OK starts it
    // and Cancel ends the script with no request made. The outcome is the same for a missing file
    // and a faulty one.
    const Case cases[] = {
        {"no Language keyword", QString(), platform::IDOK, 0, true},
        {"a code page that loads", good, platform::IDOK, 0, true},
        {"a missing file, OK", missing, platform::IDOK, 2, true},
        {"a missing file, Cancel", missing, platform::IDCANCEL, 2, false},
        {"a faulty file, OK", bad, platform::IDOK, 2, true},
        {"a faulty file, Cancel", bad, platform::IDCANCEL, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.transferRequests.clear();
        session.transfer.active = false;
        // The first answer goes to the box on the file's own fault and the second to "Unable to
        // load Code Page". Cases that load cleanly use neither.
        testsupport::ScriptedMessageBoxes boxes {platform::IDOK, c.answer};
        QString line = QStringLiteral(
            "filetransfer Operation=send, HostFile=A, PCFile=/t/a, Opsys=cics");
        if (!c.language.isEmpty())
            line += QStringLiteral(", Language=\"%1\"").arg(c.language);
        const std::uint32_t id = Start(line + u'\n', &session);
        Settle();
        ASSERT_EQ(boxes.requests().size(), c.boxes);
        if (c.boxes != 0) {
            EXPECT_TRUE(boxes.requests().back().text.endsWith(
                QStringLiteral("Unable to load Code Page: ") + c.language))
                << boxes.requests().back().text.toStdString();
        }
        ASSERT_EQ(session.transferRequests.size(), c.started ? 1u : 0u);
        // The session gets the file as named and falls back to its built-in code page itself.
        EXPECT_EQ(Ended(id), !c.started);
        if (c.started) {
            EXPECT_EQ(session.transferRequests[0].codePageFile, c.language);
            // The script polls until the transfer is over, so it has to be finished and the timer
            // fired, or this script would still be running during the next case.
            session.transfer.active = false;
            FireTimer(id);
            Settle();
            EXPECT_TRUE(Ended(id));
        }
    }
}

// ---- prompts, message boxes, check lists and text boxes ----

TEST_F(ScriptAutomationTest, AskForStoresTypesAndMasksPasswords)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDCANCEL};
    // The last statement is there to fail: the password is no position, so cursorto is reported
    // along with its parameter, and the report can be checked for the mask.
    const std::uint32_t id = Start(QStringLiteral(
        "$pw = \"old\"\n"
        "askfor \"Password:\", password, $pw\n"
        "askfor \"User:\"\n"
        "cursorto $pw\n"), &session);
    Settle();
    auto* prompt = OpenWindow<CTermoraScriptPromptDialog>();
    ASSERT_NE(prompt, nullptr);
    auto* edit = prompt->findChild<QLineEdit*>(ControlName(PromptIds::Line));
    // The prompt starts with the variable's present value, though it is shown masked.
    EXPECT_EQ(edit->text(), QStringLiteral("old"));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(prompt->findChild<QPushButton*>(ControlName(PromptIds::PasteOrBack))->text(),
              QStringLiteral("Clipboard Paste"));
    // Help opens the program's help through the frame and leaves the prompt open.
    prompt->findChild<QPushButton*>(ControlName(PromptIds::Help))->click();
    EXPECT_EQ(frame.helpContexts, (std::vector<std::uint32_t> {0}));
    EXPECT_TRUE(prompt->isVisible());
    edit->setText(QStringLiteral("s3cret"));
    // OK puts the text into $pw and lets the script run on to the second prompt.
    DialogButtons::Ok(*prompt)->click();
    Settle();
    EXPECT_EQ(Value(id, QStringLiteral("$pw")), QStringLiteral("s3cret"));
    // Without a variable the answer is typed into the session.
    prompt = OpenWindow<CTermoraScriptPromptDialog>();
    ASSERT_NE(prompt, nullptr);
    prompt->findChild<QLineEdit*>(ControlName(PromptIds::Line))->setText(QStringLiteral("me"));
    prompt->accept();
    Settle();
    // "me" is typed as two characters, one entry each. The password went into its variable and not
    // to the session.
    EXPECT_EQ(session.log, (QStringList {"type m", "type e"}));
    // The password's value never shows in a report.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_FALSE(boxes.requests()[0].text.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("********")));
}

TEST_F(ScriptAutomationTest, AskForBackCancelAndChecks)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK};
    // $n counts the passes through the label: it is 1 when the first prompt opens and 2 once Back
    // has jumped there again.
    const std::uint32_t back = Start(QStringLiteral(
        "$n = 0\nagain:\n$n = $n + 1\n"
        "askfor \"Name?\", $name, BACKBUTTON(again:), WINDOWPOS(center)\n"), nullptr);
    Settle();
    auto* prompt = OpenWindow<CTermoraScriptPromptDialog>();
    ASSERT_NE(prompt, nullptr);
    // The third button has two uses: it pastes from the clipboard unless BACKBUTTON names a label,
    // and then it is Back.
    QPushButton* third = prompt->findChild<QPushButton*>(ControlName(PromptIds::PasteOrBack));
    EXPECT_EQ(third->text(), QStringLiteral("Back"));
    third->click();
    Settle();
    EXPECT_EQ(Value(back, QStringLiteral("$n")), QStringLiteral("2"));
    // The jump opened a new prompt, so it has to be looked up again. Rejecting it ends the script.
    OpenWindow<CTermoraScriptPromptDialog>()->reject();
    Settle();
    EXPECT_TRUE(Ended(back));

    // The first prompt has six parameters, which is too many. The second names no variable, so its
    // answer would have to be typed into a session, and this script has none.
    Start(QStringLiteral("askfor \"x\", $a, \"b\", \"c\", \"d\", \"e\"\naskfor \"Who?\"\n"), nullptr);
    Settle();
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(QStringLiteral("Too many parameters specified")));
    EXPECT_TRUE(boxes.requests()[1].text.endsWith(QStringLiteral("Terminal Emulation is not active")));
}

TEST_F(ScriptAutomationTest, MsgBoxIconsTitlesAndCancel)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK, platform::IDCANCEL};
    const std::uint32_t id = Start(QStringLiteral(
        "msgbox \"Done\", \"iconinformation\"\n"
        "msgbox \"Plain\", \"\", \"\"\n"
        "msgbox \"Stop?\", ICONSTOP, \"Payroll\"\n$r = 1\n"), nullptr);
    Settle();
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_ICONMASK, unsigned(platform::MB_ICONINFORMATION));
    // A title that is left out becomes the program's name, while a title given as an empty text
    // stays empty, as the next line checks.
    EXPECT_EQ(boxes.requests()[0].caption, QStringLiteral("Termora"));
    EXPECT_EQ(boxes.requests()[1].caption, QString());
    EXPECT_EQ(boxes.requests()[2].caption, QStringLiteral("Payroll"));
    EXPECT_EQ(boxes.requests()[2].style & platform::MB_TYPEMASK, unsigned(platform::MB_OKCANCEL));
    EXPECT_TRUE(Ended(id));
    // Cancel in the last box ended the script before the assignment.
    EXPECT_EQ(Value(id, QStringLiteral("$r")), QStringLiteral("<unset>"));
}

TEST_F(ScriptAutomationTest, CheckListShowsPairsAndStoresTicks)
{
    testsupport::ScriptedDialogs dialogs {QDialog::Accepted};
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
    // Sixteen pairs of label and variable are more than a check list takes.
    QString sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += QStringLiteral(", \"i%1\", $v%1").arg(i);
    // $a starts as "1" and so ticked, and is stored as "1" again; $b doesn't exist yet, starts
    // without a tick and is stored as "0". The pair with an empty label gets no box: Beta moves up
    // to the second place and $c keeps its value.
    const std::uint32_t id = Start(QStringLiteral(
        "$a = \"1\"\n$c = \"keep\"\n"
        "checklist \"Print which?\", \"Alpha\", $a, \"\", $c, \"Beta\", $b\n"
        "checklist \"Too many\"") + sixteen + u'\n', nullptr);
    Settle();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const auto& fields = dialogs.shown()[0].fields;
    using CheckListIds = CCheckListDialog::Control;
    EXPECT_EQ(fields.value(ControlName(CheckListIds::FirstBox)), QStringLiteral("Alpha"));
    EXPECT_EQ(fields.value(ControlName(CheckListIds::FirstBox + 1)), QStringLiteral("Beta"));
    EXPECT_FALSE(fields.contains(ControlName(CheckListIds::FirstBox + 2)));
    EXPECT_EQ(Value(id, QStringLiteral("$a")), QStringLiteral("1"));
    EXPECT_EQ(Value(id, QStringLiteral("$b")), QStringLiteral("0"));
    EXPECT_EQ(Value(id, QStringLiteral("$c")), QStringLiteral("keep"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(QStringLiteral("Too many parameters specified")));
}

TEST_F(ScriptAutomationTest, TextBoxesWaitOrLiveAloneAndCloseOnlyOurs)
{
    testsupport::ScriptedMessageBoxes boxes;
    // Neither box holds the script up, so it runs to its end with both still open. That they
    // outlive it is what the handle is for: a later script can close the first box with it.
    const std::uint32_t id = Start(QStringLiteral(
        "$h = textbox(\"{\\rtf1 {\\b Bold} text}\", \"Note\", \"nobuttons\", \"nowait\")\n"
        "textbox \"Second\", \"nowait\"\n"
        "$r = 1\n"), nullptr);
    Settle();
    EXPECT_TRUE(Ended(id));
    const QString handle = Value(id, QStringLiteral("$h"));
    // A handle is written as eight hexadecimal digits in lower case, which is why it is read back
    // in base 16.
    ASSERT_EQ(handle.size(), 8) << handle.toStdString();
    EXPECT_EQ(handle, handle.toLower());
    CTextBoxDialog* first = CTextBoxDialog::FindByHandle(handle.toUInt(nullptr, 16));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsRichText());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Note"));
    EXPECT_TRUE(DialogButtons::Ok(*first)->isHidden());
    // Handles are given out one after the other, so the second box has the first one's handle plus
    // 1.
    EXPECT_EQ(CTextBoxDialog::FindByHandle(handle.toUInt(nullptr, 16) + 1)->windowTitle(),
              QStringLiteral("Termora")); // the second "nowait" box left the first open

    // A separate script closes the box, so the handle isn't bound to the script that made it. The
    // other two values, the second of them no hexadecimal number, pass without a report.
    Start(QStringLiteral("closewindow \"%1\"\ncloseWindow \"00000001\"\ncloseWindow \"zz\"\n").arg(handle),
          nullptr);
    Settle();
    EXPECT_EQ(CTextBoxDialog::FindByHandle(handle.toUInt(nullptr, 16)), nullptr);
    EXPECT_TRUE(boxes.requests().empty());

    // A waiting box: OK goes on, the close box ends the script cancelled.
    const QString wait = QStringLiteral("textbox \"Read me\"\n$r = \"read\"\n");
    const std::uint32_t ok = Start(wait, nullptr);
    Settle();
    // The waiting box is found through the script that waits for it and not by a handle.
    ASSERT_TRUE(host.Find(ok)->Automation().textBox);
    EXPECT_FALSE(host.Find(ok)->Automation().textBox->IsRichText());
    DialogButtons::Ok(*host.Find(ok)->Automation().textBox)->click();
    Settle();
    EXPECT_EQ(Value(ok, QStringLiteral("$r")), QStringLiteral("read"));
    const std::uint32_t closed = Start(wait, nullptr);
    Settle();
    host.Find(closed)->Automation().textBox->close();
    Settle();
    EXPECT_TRUE(Ended(closed));
    EXPECT_EQ(Value(closed, QStringLiteral("$r")), QStringLiteral("<unset>"));
}

// The windows a script opens: Tab goes through their controls in the order they are drawn.
TEST_F(ScriptAutomationTest, ScriptWindowsTabInTheOrderTheyAreDrawn)
{
    testsupport::ScriptedMessageBoxes boxes;
    // The three windows come one after the other, each after the one before is answered. The label
    // ahead of askfor gives the prompt its Back button, and the label after waitfor gives that
    // statement a place to go.
    Start(QStringLiteral("again:\naskfor \"Name?\", $name, BACKBUTTON(again:)\n"
                         "textbox \"Read me\"\n"
                         "waitfor \"NEVER\", there:\nthere:\n"),
          &session);
    Settle();
    auto* prompt = OpenWindow<CTermoraScriptPromptDialog>();
    ASSERT_NE(prompt, nullptr);
    // Compared with an empty text and not tested for emptiness, so a failure prints the controls
    // that are out of order.
    EXPECT_EQ(DrawnTabOrder::Faults(*prompt).toStdString(), "") << "prompt";
    DialogButtons::Ok(*prompt)->click();
    Settle();
    auto* textBox = OpenWindow<CTextBoxDialog>();
    ASSERT_NE(textBox, nullptr);
    EXPECT_EQ(DrawnTabOrder::Faults(*textBox).toStdString(), "") << "text box";
    DialogButtons::Ok(*textBox)->click();
    Settle();
    auto* scan = OpenWindow<CTermoraScriptScanDlg>();
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(DrawnTabOrder::Faults(*scan).toStdString(), "") << "waiting";
    EXPECT_TRUE(DialogButtons::Cancel(*scan)->isDefault()) << "Enter cancels the script";
    DialogButtons::Cancel(*scan)->click();
    Settle();
}

TEST_F(ScriptAutomationTest, ExpressionParametersAndCommandsThatWaitInExpressions)
{
    // Five answers: two for the message boxes and three for the reports on commands that would
    // have to wait.
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK, platform::IDOK,
                                             platform::IDOK, platform::IDOK};
    // Operands are joined before the parameters are counted, so "a" & $x is one text and the icon
    // and title keep their places after it. In $y, $z and the second `if`, a command that would
    // wait stands inside an expression: the statement is reported and dropped, and the next one
    // runs. With "nowait" the same command has a value at once.
    const std::uint32_t id = Start(QStringLiteral(
        "$x = \"b\"\n"
        "msgbox \"a\" & $x, ICONSTOP, \"T\"\n"
        "if $x = b then msgbox \"c\" & $x & \"d\", ICONQUESTION, \"U\"\n"
        "$y = \"h:\" & textbox(\"Read me\")\n"
        "$z = \"n:\" & askfor(\"Name?\")\n"
        "if askfor(\"Again?\") = \"yes\" then $q = 1\n"
        "$h = \"h:\" & textbox(\"Later\", \"nowait\")\n"
        "$after = 1\n"), &session);
    Settle();
    ASSERT_EQ(boxes.requests().size(), 5u);
    const auto requests = boxes.requests();
    // The expression's whole value, and the icon and title after it.
    EXPECT_EQ(requests[0].text, QStringLiteral("ab"));
    EXPECT_EQ(requests[0].style & platform::MB_ICONMASK, unsigned(platform::MB_ICONSTOP));
    EXPECT_EQ(requests[0].caption, QStringLiteral("T"));
    EXPECT_EQ(requests[1].text, QStringLiteral("cbd"));
    EXPECT_EQ(requests[1].style & platform::MB_ICONMASK, unsigned(platform::MB_ICONQUESTION));
    EXPECT_EQ(requests[1].caption, QStringLiteral("U"));
    // A command that would wait for the user cannot give an expression its value: reported, no
    // window shown, and the script goes on in turn.
    EXPECT_TRUE(requests[2].text.endsWith(QStringLiteral("Parameter textbox(\"Read me\") is invalid")))
        << requests[2].text.toStdString();
    EXPECT_TRUE(requests[3].text.endsWith(QStringLiteral("Parameter askfor(\"Name?\") is invalid")))
        << requests[3].text.toStdString();
    EXPECT_TRUE(requests[4].text.endsWith(QStringLiteral("Parameter askfor(\"Again?\") is invalid")))
        << requests[4].text.toStdString();
    // The report names the command that failed inside the expression, askfor, and not the `if`
    // around it.
    EXPECT_TRUE(requests[4].text.contains(QStringLiteral("Command:\taskfor\n")))
        << requests[4].text.toStdString();
    EXPECT_EQ(OpenWindow<CTermoraScriptPromptDialog>(), nullptr);
    EXPECT_TRUE(Ended(id));
    // The assignment was dropped whole: $y doesn't even hold the "h:" that stood before the failed
    // call.
    EXPECT_EQ(Value(id, QStringLiteral("$y")), QStringLiteral("<unset>"));
    EXPECT_EQ(Value(id, QStringLiteral("$z")), QStringLiteral("<unset>"));
    EXPECT_EQ(Value(id, QStringLiteral("$after")), QStringLiteral("1"));
    // One that does not wait gives its value, and its window is the only one open.
    const QString handle = Value(id, QStringLiteral("$h"));
    ASSERT_TRUE(handle.startsWith(QStringLiteral("h:"))) << handle.toStdString();
    // Skips the "h:" that the expression put in front of the handle.
    CTextBoxDialog* later = CTextBoxDialog::FindByHandle(handle.mid(2).toUInt(nullptr, 16));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(OpenWindow<CTextBoxDialog>(), later);
    // OpenWindow stops at its first match, so the boxes are counted here to show that the refused
    // textbox left none behind.
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        open += qobject_cast<CTextBoxDialog*>(widget) && !widget->isHidden() ? 1 : 0;
    EXPECT_EQ(open, 1);
}

TEST_F(ScriptAutomationTest, AskForAsAnAssignmentStartsWithTheVariablesValue)
{
    testsupport::ScriptedMessageBoxes boxes;
    // As an assignment, askfor has no variable among its parameters; the one on the left takes
    // that part, for the starting text as well as for the answer.
    const std::uint32_t id = Start(QStringLiteral(
        "$name = \"Ann\"\n"
        "$name = askfor(\"Your name?\")\n"
        "$other = askfor(\"Other?\")\n"), nullptr);
    Settle();
    auto* prompt = OpenWindow<CTermoraScriptPromptDialog>();
    ASSERT_NE(prompt, nullptr);
    auto* edit = prompt->findChild<QLineEdit*>(ControlName(PromptIds::Line));
    EXPECT_EQ(edit->text(), QStringLiteral("Ann"));
    edit->setText(QStringLiteral("Bob"));
    prompt->accept();
    Settle();
    EXPECT_EQ(Value(id, QStringLiteral("$name")), QStringLiteral("Bob"));
    // A variable that does not exist yet starts the box empty.
    prompt = OpenWindow<CTermoraScriptPromptDialog>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->findChild<QLineEdit*>(ControlName(PromptIds::Line))->text(), QString());
    // Rejecting the prompt ends the script, so the second assignment isn't made.
    prompt->reject();
    Settle();
    EXPECT_TRUE(Ended(id));
    EXPECT_TRUE(boxes.requests().empty());
}

// A short text gets a box just wide enough for it on one line; a long paragraph is wrapped at
// half the screen's width and the box grows in height.
TEST_F(ScriptAutomationTest, ATextBoxIsAsWideAsItsText)
{
    testsupport::ScriptedMessageBoxes boxes;
    // About 470 characters in a single paragraph, too long for one line at half the screen's
    // width.
    const QString paragraph = QStringLiteral("A paragraph long enough to be wrapped. ").repeated(12);
    struct Case
    {
        QString written;
        QString shown;
        bool wrapped;
        bool widerThanTheButtons; // else the buttons decide the width
    };
    // None of the texts has a comma followed by a blank, since Start would remove the blank and
    // the shown text would no longer match. The second and third cases show the same words, once
    // plain and once as rich text with a bold word, so both ways of filling the box are measured.
    const Case cases[] = {
        {QStringLiteral("Short text"), QStringLiteral("Short text"), false, false},
        {QStringLiteral("Payroll is signed on; run the nightly report now?"),
         QStringLiteral("Payroll is signed on; run the nightly report now?"), false, true},
        {QStringLiteral("{\\rtf1 Payroll is signed on; run the {\\b nightly} report now?}"),
         QStringLiteral("Payroll is signed on; run the nightly report now?"), false, true},
        {paragraph, paragraph, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.left(30).toStdString());
        Start(QStringLiteral("textbox \"%1\", \"nowait\"\n").arg(c.written), nullptr);
        Settle();
        auto* box = OpenWindow<CTextBoxDialog>();
        ASSERT_NE(box, nullptr);
        auto* browser = box->findChild<QTextBrowser*>(ControlName(TextBoxIds::Text));
        ASSERT_NE(browser, nullptr);
        QTextDocument* document = browser->document();
        EXPECT_EQ(document->toPlainText(), c.shown);
        // Each text is one paragraph, so the first block's line count is that of the whole text.
        // It is read after Settle, when the shown box has been laid out.
        const int lines = document->firstBlock().layout()->lineCount();
        const int halfScreen = box->screen()->availableGeometry().width() / 2;
        // The whole text shows without scrolling.
        EXPECT_FALSE(browser->verticalScrollBar()->isVisible());
        // A wrapped text may be as wide as half the screen, plus the frame on both sides and room
        // for a scroll bar.
        if (c.wrapped) {
            EXPECT_GT(lines, 1);
            EXPECT_LE(browser->width(), halfScreen + 2 * browser->frameWidth()
                                            + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        } else {
            EXPECT_EQ(lines, 1) << "text width " << browser->viewport()->width();
        }
        // The upper limit holds where the text sets the width. For "Short text" the row of buttons
        // is wider, so the box may exceed it.
        if (c.widerThanTheButtons && !c.wrapped) {
            // Not much wider than the text either: its width, the margins and a scroll bar.
            EXPECT_LE(browser->viewport()->width(),
                      int(document->idealWidth()) + 2 * int(document->documentMargin())
                          + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
        }
        // Closed within the round, or OpenWindow could return this box for the next case.
        box->reject();
        Settle();
    }
    EXPECT_TRUE(boxes.requests().empty());
}

// The three windows a script opens, laid out with their controls inside; with
// TERMORA_SCREENSHOT_DIR set, a picture of each is written there (make script-screenshots).
TEST_F(ScriptAutomationTest, TheScanPromptAndTextBoxWindowsAreLaidOut)
{
    testsupport::ScriptedMessageBoxes boxes;
    // Empty when the variable isn't set; the layout is then still checked and no picture is
    // written.
    const QString folderOut = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    // Both labels stand directly before askfor, so the script reaches the prompt whichever text
    // the scan finds.
    const std::uint32_t id = Start(QStringLiteral(
        "waitfor \"READY\", ready:, \"TIMED OUT\", failed:\n"
        "ready:\nfailed:\n"
        "askfor \"Password for PAYROLL:\", password, $pw\n"
        "textbox \"{\\rtf1 {\\b Payroll} is signed on.\\par Run the {\\i nightly} report now?}\", "
        "\"Payroll\"\n"), &session);
    // One entry for each window: how to find it and how to answer it so that the script opens the
    // next. Entries have to stay in the order in which the script opens its windows.
    struct Window
    {
        const char* file;
        std::function<QDialog*()> find;
        std::function<void(QDialog*)> finish;
    };
    const Window windows[] = {
        {"script-waitfor.png", [] { return OpenWindow<CTermoraScriptScanDlg>(); },
         [&](QDialog*) {
             // The awaited text is put on the screen first and then announced as host data, which
             // ends the scan as a real host would.
             session.Write(0, QStringLiteral("READY"));
             session.Update(SessionObserver::kPsUpdated, true);
         }},
        {"script-askfor.png", [] { return OpenWindow<CTermoraScriptPromptDialog>(); },
         [](QDialog* dialog) { dialog->accept(); }},
        {"script-textbox.png", [] { return OpenWindow<CTextBoxDialog>(); },
         [](QDialog* dialog) { dialog->accept(); }},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.file);
        Settle();
        QDialog* dialog = window.find();
        ASSERT_NE(dialog, nullptr);
        // Draws the window into a picture, which also works when no real screen is there.
        const QPixmap picture = dialog->grab();
        EXPECT_FALSE(picture.isNull());
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // Hidden buttons aren't part of the layout that the user sees, so their places aren't
            // checked.
            if (button->isVisibleTo(dialog)) {
                EXPECT_TRUE(dialog->rect().contains(button->geometry()))
                    << button->text().toStdString();
            }
        }
        if (!folderOut.isEmpty()) {
            EXPECT_TRUE(
                picture.save(folderOut + u'/' + QString::fromLatin1(window.file), "PNG", 0));
        }
        window.finish(dialog);
    }
    Settle();
    EXPECT_TRUE(Ended(id));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST(ScriptRtfTextTest, TheSubsetIsShownAndTablesSkipped)
{
    struct Case
    {
        const char* rtf;
        const char* contains;
        const char* absent;
    };
    // Byte e9 is an accented e, and code 8364 is the euro sign, whose "?" is a substitute for
    // older readers and has to vanish. Angle brackets are escaped so that they show as text and
    // don't become tags. Font and colour tables, and groups marked with \*, leave nothing in the
    // output. The last case has bad hexadecimal digits, ends in the middle of a code and is never
    // closed, and still gives a document.
    const Case cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\b Bold\\b0  plain}", "font-weight:bold;\">Bold", "Arial"},
        {"{\\rtf1 caf\\'e9 \\u8364? <tag>}", "caf\xc3\xa9 \xe2\x82\xac &lt;tag&gt;", "?"},
        {"{\\rtf1 a\\par b\\line c \\{x\\}}", "a</span><br><span style=\"\">b", "\\par"},
        {"{\\rtf1{\\*\\generator Writer;}{\\colortbl;\\red0;}\\i it}", "font-style:italic;\">it", "Writer"},
        {"{\\rtf1 \\'zz\\'4", "<html>", "zz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        const QString html = ScriptRtfText::ToHtml(QByteArray(c.rtf));
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.contains))) << html.toStdString();
        EXPECT_FALSE(html.contains(QString::fromUtf8(c.absent))) << html.toStdString();
    }
}

// ---- DDE ----

class ScriptDdeTest : public ScriptAutomationTest
{
protected:
    void SetUp() override
    {
        ScriptAutomationTest::SetUp();
        // The process id makes the service name differ between test runs, so two runs at the same
        // time don't answer each other's calls.
        m_service = QStringLiteral("ScriptDdeTest%1").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(server.Register(m_service));
    }

    QString m_service;
    // Declared before the server, whose handler writes into both lists, so they exist before it
    // and outlast it.
    QStringList executed;
    QStringList poked;
    platform::DdeServer server {[this](const platform::DdeTransaction& t) {
        platform::DdeAnswer answer;
        switch (t.type) {
        case platform::dde::XTYP_CONNECT:
            // Only the topic "Sales" gets a conversation; 0 turns any other down.
            answer.value = t.topic == u"Sales" ? 1 : 0;
            break;
        case platform::dde::XTYP_EXECUTE:
            executed.append(ScriptDdeClient::TextOfData(t.data));
            // One chosen command is answered as not processed, which gives the tests a failure on
            // an open conversation. It is recorded all the same, so a test can see that it
            // arrived.
            answer.value = executed.last() == u"[refuse]" ? platform::dde::DDE_FNOTPROCESSED
                                                          : platform::dde::DDE_FACK;
            break;
        case platform::dde::XTYP_POKE:
            poked.append(t.item + u'=' + ScriptDdeClient::TextOfData(t.data));
            answer.value = platform::dde::DDE_FACK;
            break;
        case platform::dde::XTYP_REQUEST:
            // The data is the text in 16-bit characters: "1", "2", a zero and then an "X" that
            // must not show. The length 8 is given because the zeros would otherwise end the data
            // early, and the literal is split so that \0 and the digit after it aren't read as one
            // octal code. Other items leave the answer unfilled, which a script sees as an empty
            // text.
            if (t.item == u"Total") {
                // Exactly the bytes sent: "12", a zero, then bytes that are not the text.
                answer.data = QByteArray("1\0" "2\0" "\0\0" "X\0", 8);
                answer.value = 1;
            }
            break;
        default:
            break;
        }
        return answer;
    }};
};

TEST_F(ScriptDdeTest, ConversationsCarryTransactionsAndFailuresAreReported)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK, platform::IDOK,
                                             platform::IDOK};
    // The first refused command has no label and is reported; the second has one, so the script
    // jumps to it without a box and $skipped stays unset. The second ddeterminate and the
    // conversation 99 both name a conversation that isn't open. The last statement fails because
    // its result variable lacks the $ sign.
    const std::uint32_t id = Start(QStringLiteral(
        "$c = ddeinitiate(\"%1\", \"Sales\")\n"
        "ddeexecute $c, \"[run]\"\n"
        "ddepoke $c, \"Region\", \"North\"\n"
        "dderequest $c, \"Total\", $total\n"
        "dderequest $c, \"Nothing\", $none\n"
        "ddeexecute $c, \"[refuse]\"\n"
        "ddeexecute $c, \"[refuse]\", failed:\n"
        "$skipped = 1\n"
        "failed:\n"
        "ddeterminate $c\n"
        "ddeterminate $c\n"
        "ddeexecute 99, \"[x]\"\n"
        "ddeinitiate conv, \"%1\", \"Sales\"\n").arg(m_service), nullptr);
    Settle();
    EXPECT_TRUE(Ended(id));
    // Both refused commands reached the server, so each failure came from its answer and not from
    // a check before sending.
    EXPECT_EQ(executed, (QStringList {"[run]", "[refuse]", "[refuse]"}));
    EXPECT_EQ(poked, QStringList {"Region=North"});
    EXPECT_EQ(Value(id, QStringLiteral("$total")), QStringLiteral("12"));
    // Set to an empty text and not left unset; Value would have returned its marker otherwise.
    EXPECT_EQ(Value(id, QStringLiteral("$none")), QString());
    EXPECT_EQ(Value(id, QStringLiteral("$skipped")), QStringLiteral("<unset>"));
    ASSERT_EQ(boxes.requests().size(), 4u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(
        QStringLiteral("DDEExecute Failed: GetLastError = DMLERR_NOTPROCESSED")));
    EXPECT_TRUE(boxes.requests()[1].text.endsWith(
        QStringLiteral("DDETerminate Failed: GetLastError = DMLERR_NO_CONV_ESTABLISHED")));
    EXPECT_TRUE(boxes.requests()[2].text.endsWith(
        QStringLiteral("DDEExecute Failed: GetLastError = DMLERR_NO_CONV_ESTABLISHED")));
    EXPECT_TRUE(boxes.requests()[3].text.endsWith(QStringLiteral(
        "Parameter 1 is not a valid variable; variables must start with a $ sign")));
    // The one conversation was ended by the script, and the faulty ddeinitiate left none open.
    EXPECT_EQ(server.ConversationCount(), 0);
}

TEST_F(ScriptDdeTest, OneCallExchangesAndErrorLabels)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDIGNORE, platform::IDOK, platform::IDOK};
    // `dde` opens a conversation, does one exchange and closes it again within a single statement.
    // A service that doesn't exist is met twice: with the label missing: the script jumps there
    // silently, and without one a box appears, where Ignore lets it go on. After that, Poke lacks
    // its data, and "advise" isn't an operation that the statement takes.
    const std::uint32_t id = Start(QStringLiteral(
        "$t = dde(\"request\", \"%1\", \"Sales\", \"Total\")\n"
        "dde \"Poke\", \"%1\", \"Sales\", \"Region\", \"South\"\n"
        "dde \"EXECUTE\", \"%1\", \"Sales\", \"[go]\"\n"
        "dde \"request\", \"NoSuchService\", \"Sales\", \"Total\", $x, missing:\n"
        "$skipped = 1\n"
        "missing:\n"
        "dde \"request\", \"NoSuchService\", \"Sales\", \"Total\", $x\n"
        "dde \"Poke\", \"%1\", \"Sales\", \"Region\"\n"
        "dde \"advise\", \"%1\", \"Sales\", \"Total\"\n").arg(m_service), nullptr);
    Settle();
    EXPECT_TRUE(Ended(id));
    EXPECT_EQ(Value(id, QStringLiteral("$t")), QStringLiteral("12"));
    EXPECT_EQ(poked, QStringList {"Region=South"});
    EXPECT_EQ(executed, QStringList {"[go]"});
    EXPECT_EQ(Value(id, QStringLiteral("$skipped")), QStringLiteral("<unset>"));
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(
        QStringLiteral("DDEConnect Failed: GetLastError = DMLERR_NO_CONV_ESTABLISHED")));
    // A failed connection can be tried again, so this box offers Abort, Retry and Ignore.
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, unsigned(platform::MB_ABORTRETRYIGNORE));
    EXPECT_TRUE(boxes.requests()[1].text.endsWith(QStringLiteral("A required parameter is missing")));
    EXPECT_TRUE(boxes.requests()[2].text.endsWith(QStringLiteral("Parameter 1 is invalid")));
    // The DDEML error codes run from 0x4000 to 0x4011. 0x3FFF lies just below them and counts as
    // no error; 0x4011 is the last one.
    EXPECT_EQ(ScriptDdeClient::ErrorName(0x3FFF), QStringLiteral("DMLERR_NO_ERROR"));
    EXPECT_EQ(ScriptDdeClient::ErrorName(0x4011), QStringLiteral("DMLERR_UNFOUND_QUEUE_ID"));
    // Each exchange closed its own conversation, though the script held no handle to do so.
    EXPECT_EQ(server.ConversationCount(), 0);
}

TEST_F(ScriptDdeTest, TheScriptsEndDisconnectsItsConversations)
{
    testsupport::ScriptedMessageBoxes boxes;
    // The script closes neither conversation itself, and the waitfor that is never met keeps it
    // alive, so both are open when it is ended from outside.
    const std::uint32_t id = Start(QStringLiteral(
        "ddeinitiate $a, \"%1\", \"Sales\"\nddeinitiate $b, \"%1\", \"Sales\"\n"
        "waitfor \"NEVER\"\n").arg(m_service), &session);
    Settle();
    EXPECT_EQ(server.ConversationCount(), 2);
    host.Find(id)->End(ScriptCancelled);
    Settle();
    // Settle holds end events back, so the host is told of the end here; this is the case where it
    // has to finish with the script.
    host.OnScriptEvent(id, true);
    // The server hears of a disconnection through Qt's loop, some time after the client let go. Up
    // to 50 turns of at most 20 ms give it about a second, and the loop stops as soon as no
    // conversation is left.
    for (int i = 0; i < 50 && server.ConversationCount() > 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(server.ConversationCount(), 0);
    // Ending the script also has to take away the scan window that it was waiting in.
    EXPECT_EQ(OpenWindow<CTermoraScriptScanDlg>(), nullptr);
}

} // namespace
