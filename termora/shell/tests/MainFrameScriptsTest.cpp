// Scripts through the real frame, offscreen: Host > Run Script's recent entries, the posted steps,
// include with globals, an error report answered, Cancel Script and a session closed under its
// script.
#include "FrameTestBed.h"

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

} // namespace
