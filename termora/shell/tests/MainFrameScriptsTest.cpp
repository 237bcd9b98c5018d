// Scripts through the real frame, offscreen: Host > Run Script's recent entries, the posted steps,
// include with globals, an error report answered, Cancel Script and a session closed under its
// script.
#include "FrameTestBed.h"

#include "termora/model/TerminalFamilies.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptHost.h"
#include "termora/shell/MainMenuResource.h"

#include <QFile>
#include <gtest/gtest.h>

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

} // namespace
