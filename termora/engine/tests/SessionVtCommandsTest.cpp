// What the VT command set asks of the session: host titles are kept as text, and a host command
// string runs only after the user agreed to that exact command, as an argument list without a
// shell.
#include "platform/CommandTarget.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <vector>

using namespace sessiontest;

namespace {

// The commands the document receives.
class DocumentCommandLog : public platform::CommandTarget
{
public:
    bool onCommand(std::uint32_t id, int, void*) override
    {
        ids.push_back(id);
        return true;
    }
    std::vector<std::uint32_t> ids;
};

// A session shown in a view of a document.
class DocumentShownSession : public TestSession
{
public:
    using TestSession::TestSession;

    void Show(SessionView* view, platform::CommandTarget* document)
    {
        m_view = view;
        m_document = document;
        SetShown(true);
    }
};

class SessionVtCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = bed.MakeSession<DocumentShownSession>();
        session->InstallPersonality(kFamilyVt220);
        folder = bed.sandbox.root() + QStringLiteral("/osc");
        QDir().mkpath(folder);
    }

    SessionBed bed;
    std::unique_ptr<DocumentShownSession> session;
    QString folder;
};

// Titles, and the numbered controls shell prompts send (current folder, prompt marks, hyperlinks),
// never ask the user and never run.
TEST_F(SessionVtCommands, TitlesAreKeptAndNeverAsked)
{
    testsupport::ScriptedMessageBoxes boxes;
    session->Receive("\x1b]7;file://host/tmp\a\x1b]133;A\a\x1b]8;;http://x/\x1b\\");
    session->Receive("\x1b]0;user@host: ~\a\x1b]2;touch " + folder.toUtf8() + "/t\a");
    EXPECT_EQ(session->Presentation().HostTitle(),
              QStringLiteral("touch ") + folder + QStringLiteral("/t"));
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/t")));
}

TEST_F(SessionVtCommands, ACommandRunsOnlyWhenTheUserAgrees)
{
    const QString command = QStringLiteral("touch ") + folder + QStringLiteral("/a;touch ")
                            + folder + QStringLiteral("/b");
    {
        // No (also the default answer) runs nothing.
        testsupport::ScriptedMessageBoxes boxes {platform::IDNO};
        session->Receive("\x1b]" + command.toUtf8() + "\a");
        ASSERT_EQ(boxes.requests().size(), 1u);
        const auto box = boxes.requests()[0];
        EXPECT_TRUE(box.text.contains(command));
        EXPECT_EQ(box.style & platform::MB_TYPEMASK, platform::MB_YESNO);
        EXPECT_EQ(platform::defaultAnswer(box.style), platform::IDNO);
    }
    platform::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    // Yes starts the program with the words as arguments: the ';' reaches touch, no shell splits
    // the line into two commands.
    testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
    session->Receive("\x1b]" + command.toUtf8() + "\x1b\\");
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QString created = folder + QStringLiteral("/a;touch");
    const QString second = folder + QStringLiteral("/b");
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return QFile::exists(created) && QFile::exists(second); }, kPatience));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a")));
}

// The question shows the command's control characters escaped, and a command with a line feed is
// refused without asking: the user never agrees to text the box does not show.
TEST_F(SessionVtCommands, TheQuestionShowsControlsAndALineFeedIsRefused)
{
    const QString file = folder + QStringLiteral("/c");
    {
        testsupport::ScriptedMessageBoxes boxes {platform::IDNO};
        session->Receive("\x1b]touch " + file.toUtf8() + "\x1b[8m hidden\x7f\a");
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.contains(
            QStringLiteral("touch ") + file + QStringLiteral("\\x1b[8m hidden\\x7f")))
            << boxes.requests()[0].text.toStdString();
    }
    testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
    session->Receive("\x1b]touch " + file.toUtf8() + "\ntouch " + file.toUtf8() + "2\a");
    EXPECT_TRUE(boxes.requests().empty());
    platform::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(SessionVtCommands, PrintScreenGoesToTheShownSessionsDocument)
{
    DocumentCommandLog document;
    session->Receive("\x1b[i");
    EXPECT_TRUE(document.ids.empty());
    session->Show(&bed.view, &document);
    session->Receive("\x1b[0i");
    EXPECT_EQ(document.ids, std::vector<std::uint32_t>{57608});
    session->SetShown(false);
    session->Receive("\x1b[i");
    EXPECT_EQ(document.ids.size(), 1u);
}

} // namespace
