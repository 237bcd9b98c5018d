// The 5250 family in a real session: Telnet record mode installs it, records arrive through the
// Telnet layer (0xFF doubled, IAC EOR), and the answers leave as Telnet data. What the family does
// with each record is tested against a recorder in tn5250/tests.
#include "termora/model/QueryResponse5250.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/SessionTestSupport.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

class Session5250Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.SetFamily(kFamily5250, 24, 80);
        session = bed.MakeSession();
        session->ApplySettings();
        session->PretendConnected();
        session->InstallPersonality(session->CurrentFamily());
        // WILL/DO BINARY and END-OF-RECORD.
        session->Receive(Hex("fffb00fffd00fffb19fffd19"));
        session->TakeSent();
    }

    SessionBed bed;
    std::unique_ptr<TestSession> session;
};

TEST_F(Session5250Test, RecordModeInstallsTheFamilyAndItsPowerOnScreen)
{
    EXPECT_EQ(session->CurrentFamily(), kFamily5250);
    EXPECT_NE(session->Personality().HostData, nullptr);
    EXPECT_EQ(session->Cells()[0].character, 0x20);
    EXPECT_EQ(session->CursorAddress(), 1);
    EXPECT_EQ(session->Tn5250().State().keyboardState, Tn5250State::kPowerOn);
}

TEST_F(Session5250Test, TheStatusLineShowsTheMessageLightAndTheAidTheHostOwes)
{
    // Clear Unit; WTD unlocking with the message light on (CC2 0x09), one input field.
    session->Receive(Hex("00 19 12a0 0000 04 00 00 03 04 40 04 11 00 09 11 01 01 1d 40 00 20 00 03 "
                         "ff ef"));
    session->Presentation().BuildStatusText();
    EXPECT_EQ(session->Presentation().StatusLine().mid(4, 3), QStringLiteral("MSG"));
    EXPECT_EQ(session->Presentation().StatusLine().mid(8, 11).trimmed(), QString());

    session->ExecuteKeyFunction(Tn5250Family::KeyEnter);
    session->Presentation().BuildStatusText();
    EXPECT_EQ(session->Presentation().StatusLine().mid(8, 11).trimmed(), QStringLiteral("X Enter"));

    // The host unlocks and puts the light out.
    session->Receive(Hex("00 0e 12a0 0000 04 00 00 03 04 11 00 0a ff ef"));
    session->Presentation().BuildStatusText();
    EXPECT_EQ(session->Presentation().StatusLine().mid(4, 3), QStringLiteral("   "));
    EXPECT_EQ(session->Presentation().StatusLine().mid(8, 11).trimmed(), QString());
}

TEST_F(Session5250Test, TheHostsCursorBlinkBitsReachTheCaret)
{
    session->Profile().DisplayOptions |= dispopt::CursorBlinks;
    ASSERT_NE(session->Presentation().GetCaretShape() & 16, 0);
    // WTD with CC2 0x20: the cursor stops blinking; 0x10: it blinks again.
    session->Receive(Hex("00 0e 12a0 0000 04 00 00 03 04 11 00 20 ff ef"));
    EXPECT_EQ(session->Presentation().GetCaretShape() & 16, 0);
    session->Receive(Hex("00 0e 12a0 0000 04 00 00 03 04 11 00 10 ff ef"));
    EXPECT_NE(session->Presentation().GetCaretShape() & 16, 0);
}

TEST_F(Session5250Test, AnswersReadMdtAndReadImmediateThroughTelnet)
{
    // Put/Get: Clear Unit; WTD unlocking, a modified field at row 1 column 2 holding 0xFF 0xC1;
    // Read MDT Fields.
    session->Receive(Hex("00 1f 12a0 0000 04 00 00 03 04 40 04 11 00 08 11 01 01 1d 48 00 20 00 03 "
                         "ff ff c1 04 52 00 00 ff ef"));
    EXPECT_TRUE(session->TakeSent().isEmpty());
    EXPECT_EQ(session->Cells()[1].character, 0xFF);
    EXPECT_TRUE(session->Tn5250().State().readPending);
    // Read Immediate Alternate: AID 0x00, the field from its address, trailing null dropped.
    session->Receive(Hex("00 0c 12a0 0000 04 00 00 06 04 83 ff ef"));
    EXPECT_EQ(session->TakeSent(),
              Hex("00 12 12a0 0000 04 00 00 06 01 02 00 11 01 02 ff ff c1 ff ef"));
}

TEST_F(Session5250Test, QueryIsAnsweredWithTheModelsReply)
{
    session->Receive(Hex("00 11 12a0 0000 04 00 00 03 04 f3 00 05 d9 70 00 ff ef"));
    const QByteArray sent = session->TakeSent();
    const auto& block = queryresponse5250::k3179Model2;
    QByteArray expected = Hex("00 47 12a0 0000 04 00 00 03 01 02 88");
    expected += QByteArray(reinterpret_cast<const char*>(block.data()), 0x3A);
    expected += Hex("ffef");
    EXPECT_EQ(sent.toHex(' '), expected.toHex(' '));
}

// An Output Only record whose Transparent Data puts the host PC command marker on the screen with
// request 0x80 and the command text from cell 12.
QByteArray PcCommandRecord(const QByteArray& command)
{
    const QByteArray cells = Hex("27 80 fc d7 c3 d6 40 00 00 00 00 01") + command;
    QByteArray data = Hex("04 11 00 00 11 01 01 10");
    data.append(char(cells.size() >> 8));
    data.append(char(cells.size()));
    data.append(cells);
    const int length = 10 + int(data.size());
    QByteArray record;
    record.append(char(length >> 8));
    record.append(char(length));
    record.append(Hex("12a0 0000 04 00 00 02"));
    record.append(data);
    return record + Hex("ffef");
}

TEST_F(Session5250Test, HostPcCommandRunsNothingWithoutTheUsersYes)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDNO};
    // "/bin/echo hi" in EBCDIC.
    session->Receive(PcCommandRecord(Hex("61 82 89 95 61 85 83 88 96 40 88 89")));
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].text.contains(QStringLiteral("/bin/echo hi")));
    EXPECT_EQ(requests[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);
    EXPECT_TRUE(requests[0].style & platform::MB_DEFBUTTON2);
    // Not handled: the screen stays and no Enter goes to the host.
    EXPECT_EQ(session->Cells()[1].character, 0x80);
    EXPECT_EQ(session->Tn5250().State().pendingAid, 0);
    EXPECT_TRUE(session->TakeSent().isEmpty());
}

TEST_F(Session5250Test, HostPcCommandThatCannotStartIsNotHandedToTheDesktop)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
    // "/no/such/prog": it cannot start, and it names no document that exists.
    session->Receive(PcCommandRecord(Hex("61 95 96 61 a2 a4 83 88 61 97 99 96 87")));
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(session->Cells()[1].character, 0x80);
    EXPECT_EQ(session->Tn5250().State().pendingAid, 0);
    EXPECT_TRUE(session->TakeSent().isEmpty());
}

} // namespace
