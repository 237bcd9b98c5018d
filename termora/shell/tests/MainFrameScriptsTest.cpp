// Scripts through the real frame, offscreen: Host > Run Script's recent entries, the posted steps,
// include with globals, an error report answered, Cancel Script and a session closed under its
// script; a long loop that leaves the window free, and the pace of the status a script sets.
#include "FrameTestBed.h"

#include "common/DialogButtons.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/CTermoraScriptPromptDialog.h"
#include "termora/script/CTextBoxDialog.h"
#include "termora/script/ScriptHost.h"
#include "termora/shell/MainFrameScriptPort.h"
#include "termora/shell/MainMenuResource.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

using PromptIds = CTermoraScriptPromptDialog::Control;
using TextBoxIds = CTextBoxDialog::Control;

namespace {

using frametest::FrameBed;

QString WriteScript(const QString& path, const QString& text)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

TEST(MainFrameScriptsTest, RecentScriptRunsWithIncludeAndReport)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    CTermoraSession* session = bed.OpenSessions(1)[0];
    ASSERT_NE(session, nullptr);
    const QString child = WriteScript(bed.folder + QStringLiteral("child.scr"),
                                      QStringLiteral("$g = \"set by \" & $SCRIPTNAME\n"));
    const QString parent = WriteScript(bed.folder + QStringLiteral("parent.scr"), QStringLiteral(
        "' a script of the frame test\n"
        "$a = 3\n"
        "if $a = 1 then\n"
        "  $r = \"one\"\n"
        "elseif $a = 2 then\n"
        "  $r = \"two\"\n"
        "else\n"
        "  $r = \"many\"\n"
        "end if\n"
        "global $g\n"
        "include \"%1\"\n"
        "$label = $r & \"-\" & $g\n"
        "goto $label\n"
        "$done = 1\n").arg(child));
    ASSERT_TRUE(bed.store->AddRecentScript(parent));
    bed.boxes.push(platform::IDOK);
    ASSERT_TRUE(frame.RunCommand(menuid::FirstRunScript));
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.Scripts().Count() == 0; }));
    const auto requests = bed.boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].text.contains(QStringLiteral("Label not found: many-set by child.scr")))
        << requests[0].text.toStdString();
    EXPECT_TRUE(requests[0].text.startsWith(QStringLiteral("Session:\t\t1\n")));
    EXPECT_EQ(session->StatusMessageText(), QStringLiteral("Script complete: ") + parent);
}

TEST(MainFrameScriptsTest, CancelScriptAndClosedSession)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    CTermoraSession* session = bed.OpenSessions(1)[0];
    ASSERT_NE(session, nullptr);
    const QString loop = WriteScript(bed.folder + QStringLiteral("loop.scr"),
                                     QStringLiteral("top:\n$n = 1\ngoto top:\n"));
    ASSERT_TRUE(frame.Scripts().Run(session, loop, false));
    ASSERT_NE(frame.Scripts().RunningScript(session), nullptr);
    // Cancel Script asks first; No keeps the script running.
    bed.boxes.push(platform::IDNO);
    frame.RunCommand(menuid::CancelScript);
    ASSERT_TRUE(bed.PumpUntil([&] { return bed.boxes.requests().size() == 1; }));
    EXPECT_TRUE(bed.boxes.requests()[0].text.startsWith(
        QStringLiteral("Are you sure you want to cancel script: ") + loop));
    EXPECT_EQ(frame.Scripts().Count(), 1u);
    bed.boxes.push(platform::IDYES);
    frame.RunCommand(menuid::CancelScript);
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.Scripts().Count() == 0; }));

    // The session closes under a running script: the script ends and goes, nothing dangles.
    ASSERT_TRUE(frame.Scripts().Run(session, loop, false));
    frame.CloseSession(session);
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.Scripts().Count() == 0; }));
    EXPECT_EQ(bed.boxes.requests().size(), 2u);
}

TEST(MainFrameScriptsTest, LongLoopLeavesTheWindowFree)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const QString loop = WriteScript(bed.folder + QStringLiteral("count.scr"),
                                     QStringLiteral("$n = 0\ntop:\n$n = $n + 1\ngoto top:\n"));
    ASSERT_TRUE(frame.Scripts().Run(nullptr, loop, false));
    CTermoraScript* script = frame.Scripts().CancelTarget(nullptr);
    ASSERT_NE(script, nullptr);
    // A timer of the window fires while the loop runs, and the status shows where it is.
    bool fired = false;
    QTimer::singleShot(20, &frame, [&] { fired = true; });
    ASSERT_TRUE(bed.PumpUntil([&] {
        return fired && frame.MessageText().startsWith(QStringLiteral("Script processing line "));
    }));
    EXPECT_EQ(frame.Scripts().Count(), 1u);
    EXPECT_GT(script->Variables().at(QStringLiteral("$n")).toInt(), 1);
    // The menu's Cancel Script reaches the running loop.
    bed.boxes.push(platform::IDYES);
    frame.RunCommand(menuid::CancelScript);
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.Scripts().Count() == 0; }));
    EXPECT_EQ(frame.MessageText(), QStringLiteral("Script complete: ") + loop);
}

TEST(MainFrameScriptsTest, AWaitingScriptShowsItsLineAtOnce)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    CTermoraSession* session = bed.OpenSessions(1)[0];
    ASSERT_NE(session, nullptr);
    const QString path = WriteScript(bed.folder + QStringLiteral("waits.scr"),
                                     QStringLiteral("$a = 1\n$b = 2\nwait 60000\n"));
    // Connected first: the session's own message would take the line.
    ASSERT_TRUE(bed.PumpUntil([&] { return session->StatusMessageText().startsWith(u"Connected"); }));
    ASSERT_TRUE(frame.Scripts().Run(session, path, false));
    const QString waiting = QStringLiteral("Script processing line 3 of 3: ") + path;
    ASSERT_TRUE(bed.PumpUntil([&] { return session->StatusMessageText() == waiting; }));
    // Shown in the same step that reached the wait, not a pacer's time later.
    EXPECT_EQ(frame.MessageText(), waiting);
    frame.Scripts().CancelTarget(session)->Cancel();
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.Scripts().Count() == 0; }));
    EXPECT_EQ(frame.MessageText(), QStringLiteral("Script complete: ") + path);
}

TEST(MainFrameScriptsTest, ProgressWaitsForThePacerAndNowDropsIt)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    MainFrameScriptPort port(frame);
    using Pace = ScriptFrame::StatusPace;
    // A burst of progress: the first shows, the rest wait, and the last of them shows in the end.
    for (int line = 1; line <= 500; ++line)
        port.ShowFrameStatus(QStringLiteral("line %1").arg(line), Pace::Progress);
    EXPECT_NE(frame.MessageText(), QStringLiteral("line 500"));
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.MessageText() == QStringLiteral("line 500"); }));

    // A text shown now drops the progress held back for the same place.
    port.ShowFrameStatus(QStringLiteral("progress"), Pace::Progress);
    port.ShowFrameStatus(QStringLiteral("held"), Pace::Progress);
    port.ShowFrameStatus(QStringLiteral("now"), Pace::Now);
    EXPECT_EQ(frame.MessageText(), QStringLiteral("now"));
    bool later = false;
    QTimer::singleShot(3 * MainFrameScriptPort::kProgressMilliseconds, &frame, [&] { later = true; });
    ASSERT_TRUE(bed.PumpUntil([&] { return later; }));
    EXPECT_EQ(frame.MessageText(), QStringLiteral("now"));
}

// The session commands through the frame's own port: "connect" opens a stored profile in the
// next free slot and the script goes with it, "setprt" changes that session's printer, a general
// command's key runs the frame's command (Host > Session N), "session" moves the script back by
// number, and a free slot's number is where the next "connect" opens.
TEST(MainFrameScriptsTest, SessionCommandsReachTheFramesSessions)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    CTermoraSession* first = bed.OpenSessions(1)[0];
    ASSERT_NE(first, nullptr);
    auto other = bed.AddProfile(QStringLiteral("Other"));
    other->PrinterName = QStringLiteral("Old printer");
    const QString path = WriteScript(bed.folder + QStringLiteral("sessions.scr"), QStringLiteral(
        "connect \"other\"\n"
        "key \"HostSession2\"\n"
        "msgbox $SESSIONNAME\n"
        "setprt \"application default\",L\n"
        "key \"HostSession1\"\n"
        "msgbox $SESSIONNAME\n"
        "session 1\n"
        "$back = $SESSIONNAME\n"
        "msgbox $back\n"
        "session 4\n"
        "connect \"other\"\n"
        "msgbox $SESSION\n"));
    // Each box: its text and the frame's active session then.
    QStringList shown;
    const platform::MessageBoxHandler previous =
        platform::setMessageBoxHandler([&](const platform::MessageBoxRequest& request) {
            CTermoraSession* active = frame.GetActiveSession();
            shown.append(request.text + u'/' + (active ? active->GetName() : QString()));
            return int(platform::IDOK);
        });
    ASSERT_TRUE(frame.Scripts().Run(first, path, false));
    const bool ended = bed.PumpUntil([&] { return frame.Scripts().Count() == 0; });
    platform::setMessageBoxHandler(previous);
    ASSERT_TRUE(ended);
    EXPECT_EQ(shown, (QStringList {QStringLiteral("Other/Other"), QStringLiteral("Other/S1"),
                                   QStringLiteral("S1/S1"), QStringLiteral("Other/Other")}));
    CTermoraSession* second = frame.Slots().At(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), QStringLiteral("Other"));
    EXPECT_TRUE(second->Profile().PrinterName.isEmpty());
    EXPECT_NE(second->Profile().PrintOptions & 0x40u, 0u);
    EXPECT_EQ(first->Profile().PrintOptions & 0x40u, 0u);
    ASSERT_NE(frame.Slots().At(4), nullptr);
    EXPECT_EQ(frame.Slots().At(4)->GetName(), QStringLiteral("Other"));
    EXPECT_EQ(frame.Slots().At(3), nullptr);
}

// "key" on a real 3278 session waits while the keyboard is locked after Enter and sends its key
// once the host's write restores the keyboard.
TEST(MainFrameScriptsTest, KeyWaitsForTheLockedKeyboardOfA3278Session)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    auto profile = bed.AddProfile(QStringLiteral("Host3278"));
    profile->SetTerminalType(*bed.store, kFamily3278, 24, 80);
    auto* session = static_cast<frametest::MarkableSession*>(frame.OpenSession(-1, profile));
    ASSERT_NE(session, nullptr);
    session->PretendConnected();
    // TN3270: the terminal type, END-OF-RECORD and BINARY both ways; a first screen.
    session->Receive(QByteArray::fromHex("fffd18fffa1801fff0fffd19fffb19fffd00fffb00"));
    session->Receive(QByteArray::fromHex("f1c3ffef"));
    session->TakeSent();
    ASSERT_FALSE(session->Keyboard().locked);
    const QString path = WriteScript(bed.folder + QStringLiteral("keys.scr"),
                                     QStringLiteral("key \"Enter\"\nkey \"PF3\"\n"));
    ASSERT_TRUE(frame.Scripts().Run(session, path, false));
    QByteArray sent;
    ASSERT_TRUE(bed.PumpUntil([&] {
        sent += session->TakeSent();
        return !sent.isEmpty();
    }));
    EXPECT_EQ(std::uint8_t(sent[0]), 0x7Du) << sent.toHex().toStdString();
    EXPECT_TRUE(session->Keyboard().locked);
    // While the keyboard stays locked the script waits and sends nothing.
    platform::pumpUntil([] { return false; }, 400);
    EXPECT_TRUE(session->TakeSent().isEmpty());
    EXPECT_EQ(frame.Scripts().Count(), 1u);
    // The host's write restores the keyboard: PF3 goes.
    session->Receive(QByteArray::fromHex("f1c3ffef"));
    sent.clear();
    ASSERT_TRUE(bed.PumpUntil([&] {
        sent += session->TakeSent();
        return !sent.isEmpty() && frame.Scripts().Count() == 0;
    }));
    EXPECT_EQ(std::uint8_t(sent[0]), 0xF3u) << sent.toHex().toStdString();
    EXPECT_TRUE(bed.boxes.requests().empty());
}

// A script's windows over the real frame: a text box that would wait cannot stand in an
// expression (reported, no window), a short text box shows its text on one line, and "askfor" as
// an assignment starts with the variable's value.
TEST(MainFrameScriptsTest, ScriptWindowsOverTheFrame)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    CTermoraSession* session = bed.OpenSessions(1)[0];
    ASSERT_NE(session, nullptr);
    const QString text = QStringLiteral("Payroll is signed on; run the nightly report now?");
    const QString path = WriteScript(bed.folder + QStringLiteral("windows.scr"), QStringLiteral(
        "$name = \"Ann\"\n"
        "$y = \"h:\" & textbox(\"Read me\")\n"
        "textbox \"%1\",\"nowait\"\n"
        "$name = askfor(\"Your name?\")\n"
        "msgbox \"Hello \" & $name,ICONINFORMATION,\"Greeting\"\n").arg(text));
    bed.boxes.push(platform::IDOK);
    bed.boxes.push(platform::IDOK);
    ASSERT_TRUE(frame.Scripts().Run(session, path, false));
    CTermoraScriptPromptDialog* prompt = nullptr;
    ASSERT_TRUE(bed.PumpUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CTermoraScriptPromptDialog*>(widget); dialog && dialog->isVisible())
                prompt = dialog;
        return prompt != nullptr;
    }));
    ASSERT_EQ(bed.boxes.requests().size(), 1u);
    EXPECT_TRUE(bed.boxes.requests()[0].text.endsWith(
        QStringLiteral("Parameter textbox(\"Read me\") is invalid")))
        << bed.boxes.requests()[0].text.toStdString();
    std::vector<CTextBoxDialog*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CTextBoxDialog*>(widget); box && box->isVisible())
            boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 1u);
    QTextDocument* document =
        boxes[0]->findChild<QTextBrowser*>(ControlName(TextBoxIds::Text))->document();
    EXPECT_EQ(document->toPlainText(), text);
    EXPECT_EQ(document->firstBlock().layout()->lineCount(), 1);

    auto* edit = prompt->findChild<QLineEdit*>(ControlName(PromptIds::Line));
    EXPECT_EQ(edit->text(), QStringLiteral("Ann"));
    edit->setText(QStringLiteral("Bob"));
    DialogButtons::Ok(*prompt)->click();
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.Scripts().Count() == 0; }));
    ASSERT_EQ(bed.boxes.requests().size(), 2u);
    EXPECT_EQ(bed.boxes.requests()[1].text, QStringLiteral("Hello Bob"));
    EXPECT_EQ(bed.boxes.requests()[1].caption, QStringLiteral("Greeting"));
    boxes[0]->reject();
}

} // namespace
