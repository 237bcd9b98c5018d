// The view's edit and session commands on a shown 3270 session: the paste modes and options as
// menu states and as they reach the family's paste, Paste Continue, Select All, Copy and Deselect
// through the commands, the clipboard and screen files through the save dialogs, and the items a
// missing session greys.
#include "termora/shell/CTermoraView.h"

#include "termora/shell/TermoraStrings.h"

#include "platform/MessageBox.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class EditCommandView : public CTermoraView
{
public:
    EditCommandView() : CTermoraView(nullptr, QStringLiteral("Termora")) {}
    CTermoraSession* GetActiveSession() const override { return session; }
    void PlayAlert(unsigned kind) override { alerts.push_back(kind); }
    QString AskSaveFileName(const QString&, const QString& proposed, const QString&) override
    {
        proposals.append(proposed);
        return chosen;
    }

    CTermoraSession* session = nullptr;
    std::vector<unsigned> alerts;
    QStringList proposals;
    QString chosen;
};

class ViewEditCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTermoraStringTables();
        bed.SetFamily(kFamily3278, 24, 80);
        bed.profile->KeyboardOptions = 0;
        session = bed.MakeSession();
        session->ApplySettings();
        session->InstallPersonality(kFamily3278);
        // Erase/Write, keyboard restored: an unformatted screen takes input everywhere.
        const QByteArray record = QByteArray::fromHex("f5c2");
        session->Personality().HostData(
            *session, int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
        view.session = session.get();
    }
    void TearDown() override { view.session = nullptr; }

    bool Run(std::uint32_t id) { return view.onCommand(id, platform::kCommandNotify, nullptr); }
    CTermoraView::CommandState State(std::uint32_t id) const
    {
        return view.ViewCommandState(id).value_or(CTermoraView::CommandState {});
    }
    QString Row(int row) const
    {
        return session->CellsText(QRect(0, row, 80, 1), false, 0);
    }

    sessiontest::SessionBed bed;
    std::unique_ptr<sessiontest::TestSession> session;
    EditCommandView view;
};

TEST_F(ViewEditCommands, PasteModesAreRadioItemsOfTheProfile)
{
    ASSERT_TRUE(Run(32874)); // Stream Mode
    EXPECT_EQ(session->Profile().EditOptions & editopt::PasteModeMask, editopt::PasteStream);
    EXPECT_TRUE(State(32874).checked);
    EXPECT_FALSE(State(32872).checked);
    ASSERT_TRUE(Run(32872)); // Block Mode
    EXPECT_EQ(session->Profile().EditOptions & editopt::PasteModeMask, editopt::PasteBlock);
    // "Prefix Copy Append with Newline" is checked while its bit is clear.
    EXPECT_TRUE(State(33425).checked);
    ASSERT_TRUE(Run(33425));
    EXPECT_TRUE(session->Profile().EditOptions & editopt::CopyAppendNoNewline);
    EXPECT_FALSE(State(33425).checked);
    // A VT session shows the record families' items disabled.
    session->InstallPersonality(kFamilyVt220);
    EXPECT_FALSE(State(32872).enabled);
    EXPECT_TRUE(State(33426).enabled);
}

TEST_F(ViewEditCommands, PasteFollowsTheModeAndUpperCasesOnlyTheFirstPart)
{
    session->SetCursorAddress(5, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("ab\r\ncd"));
    ASSERT_TRUE(State(57637).enabled);
    ASSERT_TRUE(Run(57637));
    EXPECT_TRUE(Row(0).startsWith(QStringLiteral("     ab")));
    EXPECT_TRUE(Row(1).startsWith(QStringLiteral("     cd"))) << Row(1).toStdString();
    // Everything was pasted: Paste Continue is disabled and only sounds the alert.
    EXPECT_FALSE(State(33328).enabled);
    ASSERT_TRUE(Run(33328));
    EXPECT_EQ(view.alerts.size(), 1u);

    // Stream mode: a line end is a Tab, which on an unformatted screen finds no field, and the
    // paste stops there (the cursor back where it began); Paste Continue sends the rest, not
    // upper-cased.
    ASSERT_TRUE(Run(32874));
    session->Profile().KeyboardOptions = kbdopt::UpperCaseInput;
    session->SetCursorAddress(160, 0);
    ASSERT_TRUE(Run(57637));
    EXPECT_TRUE(Row(2).startsWith(QStringLiteral("AB  "))) << Row(2).toStdString();
    EXPECT_EQ(Row(3).trimmed(), QString());
    ASSERT_TRUE(State(33328).enabled);
    ASSERT_TRUE(Run(33328));
    EXPECT_TRUE(Row(2).startsWith(QStringLiteral("cd  "))) << Row(2).toStdString();
    EXPECT_EQ(view.alerts.size(), 1u);
}

TEST_F(ViewEditCommands, SelectAllCopyAndDeselectThroughTheCommands)
{
    EXPECT_FALSE(State(57632).enabled);
    ASSERT_TRUE(Run(57642));
    EXPECT_EQ(session->Selection().Cells(), QRect(0, 0, 80, 24));
    EXPECT_TRUE(State(57632).enabled);
    session->Profile().EditOptions |= editopt::CopyTrimTrailingSpaces;
    ASSERT_TRUE(Run(57634));
    EXPECT_FALSE(session->Selection().Shown());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    ASSERT_TRUE(Run(57642));
    ASSERT_TRUE(Run(57632));
    EXPECT_FALSE(session->Selection().Shown());
    ASSERT_TRUE(Run(33485)); // Clear Clipboard
    EXPECT_FALSE(State(33383).enabled);
}

TEST_F(ViewEditCommands, SaveClipboardAsRefusesAReadOnlyFileAndAsksBeforeAppending)
{
    QTemporaryDir folder;
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    // A folder cannot be written to (as root a read-only file can).
    const QString locked = folder.filePath(QStringLiteral("locked.txt"));
    ASSERT_TRUE(QDir().mkdir(locked));
    view.chosen = locked;
    {
        testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
        ASSERT_TRUE(Run(33384));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("Can't write to file %1.").arg(locked));
    }
    EXPECT_TRUE(session->ScreenFiles().ClipboardFile().isEmpty());
    EXPECT_TRUE(view.proposals.value(0).endsWith(QStringLiteral("Test Host Clipboard data.txt")));

    // An existing file: Yes appends, and Save Clipboard then writes without asking.
    const QString target = folder.filePath(QStringLiteral("clip.txt"));
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly) && existing.write("old") == 3);
    existing.close();
    view.chosen = target;
    {
        testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
        ASSERT_TRUE(Run(33384));
        EXPECT_EQ(boxes.requests().size(), 1u);
        ASSERT_TRUE(Run(33383));
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("old\r\ncopied\r\ncopied"));
}

TEST_F(ViewEditCommands, SaveAsChoosesTheLogFileAndSaveWritesTheScreenAgain)
{
    QTemporaryDir folder;
    view.chosen = folder.filePath(QStringLiteral("screen.log"));
    ASSERT_TRUE(Run(57604));
    EXPECT_EQ(session->ScreenFiles().LogFile(), view.chosen);
    ASSERT_TRUE(Run(57603));
    QFile log(view.chosen);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.size(), 2 * 24 * 82);
    EXPECT_TRUE(State(33421).enabled);
    ASSERT_TRUE(Run(33421));
    EXPECT_TRUE(session->ScreenFiles().LoggingEnabled());
    ASSERT_TRUE(Run(33422));
    EXPECT_FALSE(session->ScreenFiles().LoggingEnabled());
}

TEST_F(ViewEditCommands, WithoutSessionTheItemsAreDisabled)
{
    view.session = nullptr;
    for (std::uint32_t id : {57634u, 57637u, 57642u, 32874u, 33425u, 57603u, 57608u, 33421u})
        EXPECT_FALSE(State(id).enabled) << id;
    EXPECT_TRUE(State(33485).enabled);
    EXPECT_FALSE(view.ViewCommandState(33395)); // a settings page: the frame greys it
}

} // namespace
