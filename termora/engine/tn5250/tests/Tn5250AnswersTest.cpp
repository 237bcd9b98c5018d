// What the 5250 display and printer families answer the host, byte for byte: read answers (MDT
// fields, signed numeric, continued fields, resequencing, AIDs without data), Save Screen and its
// replay through Restore Screen, the query reply, Cancel Invite, the message light, the host PC
// command and the printer records.
#include "termora/engine/tn5250/tests/Tn5250Fixture.h"

#include "termora/model/QueryResponse5250.h"
#include "termora/model/SessionProfileOptions.h"

namespace {

using namespace tn5250test;

class Tn5250AnswersTest : public Tn5250Fixture
{
protected:
    // Three fields on row 1: F1 columns 2-4 (no MDT) holding "AB", F2 columns 7-10 (MDT) holding
    // "C", F3 columns 13-16 (MDT, signed numeric) holding 1 2 3 and the minus sign.
    void BuildScreen(const char* header = "")
    {
        Host(Record(3, Hex("04 40 04 11 00 08") + Hex(header)
                           + Hex("11 01 01 1d 40 00 20 00 03 11 01 06 1d 48 00 20 00 04 "
                                 "11 01 0c 1d 4f 00 20 00 04 "
                                 "11 01 02 c1 c2 11 01 07 c3 11 01 0d f1 f2 f3 60")));
        session.TakeLog();
    }

    // A sent Save Screen answer as a record of its own, replayed as Restore Screen (operation 5):
    // doublings removed, IAC EOR dropped.
    static QByteArray AsRestore(const QString& sent)
    {
        QByteArray answer = Hex(sent.toLatin1().constData());
        answer.chop(2);
        answer.replace(QByteArray("\xff\xff", 2), QByteArray("\xff", 1));
        answer[9] = 5;
        return answer;
    }
};

TEST_F(Tn5250AnswersTest, ReadInputFieldsSendsEveryFieldWithSignedNumeric)
{
    BuildScreen();
    Host(3, "04 42 00 00");
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(family.State().readPending);
    family.SendAid(0xF1);
    EXPECT_EQ(Sent(), QStringList {QStringLiteral(
                          "00 17 12 a0 00 00 04 00 00 03 01 02 f1 c1 c2 40 c3 40 40 40 f1 f2 d3 ff ef")});
    EXPECT_FALSE(family.State().readPending);
}

TEST_F(Tn5250AnswersTest, ReadMdtAnswersAtOnceWithAPendingAid)
{
    BuildScreen();
    family.SendAid(0xF1);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(family.KeyboardLocked());
    Host(3, "04 52 00 00");
    EXPECT_EQ(Sent(), QStringList {QStringLiteral(
                          "00 17 12 a0 00 00 04 00 00 03 01 02 f1 11 01 07 c3 11 01 0d f1 f2 d3 ff ef")});
    EXPECT_FALSE(family.State().readPending);
    EXPECT_EQ(family.State().pendingAid, 0);
}

TEST_F(Tn5250AnswersTest, ReadMdtNullsInsideAFieldDependOnTheCommand)
{
    for (const auto& [command, nullByte] : {std::pair {0x52, "40"}, std::pair {0x82, "00"}}) {
        SCOPED_TRACE(command);
        BuildScreen();
        Host(3, "04 11 00 00 11 01 07 c3 00 c4");
        Host(Record(3, Hex("04") + QByteArray(1, char(command)) + Hex("00 00")));
        family.SendAid(0xF1);
        EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 19 12 a0 00 00 04 00 00 03 01 02 f1 "
                                                      "11 01 07 c3 %1 c4 11 01 0d f1 f2 d3 ff ef")
                                           .arg(QString::fromLatin1(nullByte))});
    }
}

TEST_F(Tn5250AnswersTest, ReadImmediateAnswersWithAidZero)
{
    BuildScreen();
    Host(6, "04 72");
    EXPECT_EQ(Sent(), QStringList {QStringLiteral(
                          "00 17 12 a0 00 00 04 00 00 06 01 02 00 c1 c2 40 c3 40 40 40 f1 f2 d3 ff ef")});
    // Read Immediate Alternate without a typed AID sends nulls as 0x00.
    Host(3, "04 11 00 00 11 01 07 c3 00 c4");
    Sent();
    Host(6, "04 83");
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 19 12 a0 00 00 04 00 00 06 01 02 00 "
                                                  "11 01 07 c3 00 c4 11 01 0d f1 f2 d3 ff ef")});
}

class Tn5250NoDataAidTest : public Tn5250AnswersTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(Tn5250NoDataAidTest, CarriesNoFieldData)
{
    BuildScreen();
    Host(3, "04 42 00 00");
    family.SendAid(std::uint8_t(GetParam()));
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0d 12 a0 00 00 04 00 00 03 01 02 %1 ff ef")
                                       .arg(GetParam(), 2, 16, QChar(u'0'))});
}

INSTANTIATE_TEST_SUITE_P(Aids, Tn5250NoDataAidTest,
                         ::testing::Values(0x6B, 0x6C, 0x6E, 0xBD, 0xF3, 0xF6, 0xF8));

TEST_F(Tn5250AnswersTest, CommandKeySwitchSuppressesFieldData)
{
    // Switch bit of F1 set (lowest bit of the third switch byte).
    BuildScreen("01 07 00 00 00 00 00 00 01");
    Host(3, "04 42 00 00");
    family.SendAid(0x31);
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0d 12 a0 00 00 04 00 00 03 01 02 31 ff ef")});
    Host(3, "04 42 00 00");
    family.SendAid(0x32); // F2 still carries data
    EXPECT_EQ(Sent().value(0).size(), QStringLiteral(
        "00 17 12 a0 00 00 04 00 00 03 01 02 32 c1 c2 40 c3 40 40 40 f1 f2 d3 ff ef").size());
}

TEST_F(Tn5250AnswersTest, NoModifiedFieldMeansNoData)
{
    BuildScreen();
    Host(3, "04 11 60 00"); // CC1: every MDT reset
    Host(3, "04 42 00 00");
    family.SendAid(0xF1);
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0d 12 a0 00 00 04 00 00 03 01 02 f1 ff ef")});
}

TEST_F(Tn5250AnswersTest, ResequencingFollowsTheChainAndStopsAtTheTable)
{
    // Start at field 2; field 2 goes to 1, field 1 to 3.
    Host(3, "04 40 04 11 00 08 01 07 00 00 02 00 00 00 00 "
            "11 01 01 1d 48 00 80 03 20 00 01 c1 11 01 04 1d 40 00 80 01 20 00 01 c2 "
            "11 01 07 1d 40 00 20 00 01 c3");
    Sent();
    Host(3, "04 42 00 00");
    family.SendAid(0xF1);
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 10 12 a0 00 00 04 00 00 03 01 02 f1 c2 c1 c3 ff ef")});
    // A start field past the defined fields sends no field.
    Host(3, "04 11 00 08 01 07 00 00 09 00 00 00 00 11 01 01 1d 48 00 20 00 01 c1");
    Sent();
    Host(3, "04 42 00 00");
    family.SendAid(0xF1);
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0d 12 a0 00 00 04 00 00 03 01 02 f1 ff ef")});
}

TEST_F(Tn5250AnswersTest, ContinuedFieldIsReadWithOneAddress)
{
    Host(3, "04 40 04 11 00 08 11 01 01 1d 48 00 86 01 20 00 02 c1 c2 "
            "11 02 01 1d 86 02 20 00 02 c3");
    Sent();
    Host(3, "04 52 00 00");
    family.SendAid(0xF1);
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 13 12 a0 00 00 04 00 00 03 01 02 f1 "
                                                  "11 01 02 c1 c2 c3 ff ef")});
}

TEST_F(Tn5250AnswersTest, ReadMdtTrimsOnlyTheNullsAtTheEndOfAWholeContinuedField)
{
    struct Case
    {
        const char* second; // the second segment's two cells
        const char* answer; // after the field's address
    };
    const Case cases[] = {
        // The first segment's trailing nulls lie inside the field: sent as blanks.
        {"c3 00", "00 14 12 a0 00 00 04 00 00 03 01 02 f1 11 01 02 c1 40 40 c3 ff ef"},
        // A last segment of nulls: the field ends after its first character.
        {"00 00", "00 11 12 a0 00 00 04 00 00 03 01 02 f1 11 01 02 c1 ff ef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Host(3, (QByteArray("04 40 04 11 00 08 11 01 01 1d 48 00 86 01 20 00 03 c1 00 00 "
                            "11 02 01 1d 86 02 20 00 02 ")
                 + c.second)
                    .constData());
        Sent();
        Host(3, "04 52 00 00");
        family.SendAid(0xF1);
        EXPECT_EQ(Sent(), QStringList {QString::fromLatin1(c.answer)});
    }
}

TEST_F(Tn5250AnswersTest, SaveScreenOfBlankScreenIsOneRepeat)
{
    Host(3, "04 40");
    Sent();
    Host(4, "04 02");
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 1b 12 a0 00 00 04 00 00 04 04 40 04 11 20 00 "
                                                  "20 02 18 50 00 13 01 01 14 01 02 ff ef")});
}

TEST_F(Tn5250AnswersTest, SaveScreenUnderAnErrorMessageSavesTheRowBelowAndTheMessage)
{
    Host(3, "04 40 04 11 00 08");
    Host(3, "04 21 c5");
    Sent();
    Host(4, "04 02");
    // Unlocked before the message; the error row from the save buffer; the saved insert cursor
    // and cursor; then the message again.
    const QString expected = QStringLiteral("00 6d 12 a0 00 00 04 00 00 04 04 40 04 11 20 08 "
                                            "20 02 18 50 00 13 01 01 14 01 01 04 21 c5")
                             + QStringLiteral(" 00").repeated(79) + QStringLiteral(" ff ef");
    EXPECT_EQ(Sent(), QStringList {expected});
}

// A screen saved under an error message comes back with the message (its answer ends with Write
// Error Code, which Restore Screen takes).
TEST_F(Tn5250AnswersTest, SaveScreenUnderAnErrorMessageRestoresTheMessage)
{
    Host(3, "04 40 04 11 00 08");
    Host(3, "04 21 c5");
    Sent();
    Host(4, "04 02");
    const QStringList sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    const QByteArray answer = AsRestore(sent[0]);
    Host(3, "04 40");
    EXPECT_EQ(Host(answer), 1);
    EXPECT_TRUE(Sent().isEmpty()) << "no negative response";
    bool shown = false;
    for (std::size_t address = 23 * 80; address < 1920; ++address)
        shown = shown || session.cells[address].character == 0xc5;
    EXPECT_TRUE(shown) << "the message is on the error line again";
}

TEST_F(Tn5250AnswersTest, SaveScreenReplayedAsRestoreGivesTheSameScreen)
{
    BuildScreen("01 07 00 00 00 05 00 00 00");
    Host(3, "04 11 00 08 11 05 01 02 05 28 d4 13 01 03 14 02 02");
    Sent();
    const std::vector<ScreenCell> cells = session.cells;
    const FormatTable5250 table = family.State().table;
    const int cursor = session.cursor;
    Host(4, "04 02");
    const QStringList sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    // Replayed after the screen was cleared.
    const QByteArray answer = AsRestore(sent[0]);
    Host(3, "04 40");
    ASSERT_NE(session.cells[1].character, cells[1].character);
    EXPECT_EQ(Host(answer), 1);
    EXPECT_TRUE(Sent().isEmpty());
    for (std::size_t address = 0; address < 1920; ++address)
        ASSERT_EQ(session.cells[address].character, cells[address].character) << address;
    ASSERT_EQ(family.State().table.FieldCount(), table.FieldCount());
    for (int index = 0; index < table.FieldCount(); ++index) {
        EXPECT_EQ(Field(index).first, table.fields[std::size_t(index)].first);
        EXPECT_EQ(Field(index).last, table.fields[std::size_t(index)].last);
        EXPECT_EQ(Field(index).ffw[0], table.fields[std::size_t(index)].ffw[0]);
        EXPECT_EQ(Field(index).attribute, table.fields[std::size_t(index)].attribute);
    }
    EXPECT_EQ(family.State().table.header, table.header);
    EXPECT_EQ(session.cursor, cursor);
    EXPECT_EQ(family.State().insertCursor, 2);
    EXPECT_FALSE(family.KeyboardLocked());
}

TEST_F(Tn5250AnswersTest, QueryReplyCarriesTheModelsBlock)
{
    const auto& block = queryresponse5250::k3179Model2;
    session.queryResponse5250.assign(block.begin(), block.end());
    for (const bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced);
        session.terminalOptions = enhanced ? termopt::EnhancedMode1 : 0;
        Host(3, "04 f3 00 05 d9 70 00");
        QByteArray expected = Hex("00 47 12 a0 00 00 04 00 00 03 01 02 88");
        QByteArray reply(reinterpret_cast<const char*>(block.data()), 0x3A);
        reply[50] = char(enhanced ? 0x02 : 0x00);
        expected += reply + Hex("ffef");
        EXPECT_EQ(Sent(), QStringList {QString::fromLatin1(expected.toHex(' '))});
    }
}

TEST_F(Tn5250AnswersTest, CancelInviteEchoesTheRecordWithFfDoubled)
{
    Host(1, "04 42 00 00");
    EXPECT_TRUE(family.State().readPending);
    Host(10, "ff 01");
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0c 12 a0 00 00 04 00 00 0a ff ff 01 ff ef")});
    EXPECT_FALSE(family.State().readPending);
}

TEST_F(Tn5250AnswersTest, MessageLightOnAndOff)
{
    Host(11, "");
    EXPECT_TRUE(family.State().messageWaiting);
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("alert 0")));
    Host(12, "");
    EXPECT_FALSE(family.State().messageWaiting);
    EXPECT_FALSE(session.TakeLog().contains(QStringLiteral("alert 0")));
}

TEST_F(Tn5250AnswersTest, HostPcCommandRunsOnlyWhenTheSessionRanIt)
{
    // Marker, request 0x80, do-not-wait bit in cell 11, "notepad" from cell 12.
    const char* screen = "04 11 00 08 11 01 01 10 00 13 27 80 fc d7 c3 d6 40 00 00 00 00 01 "
                         "95 96 a3 85 97 81 84";
    session.pcCommandRuns = false;
    Host(2, screen);
    QStringList log = session.TakeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("pc command \"notepad\" nowait"))) << log.join('\n').toStdString();
    EXPECT_EQ(Cell(1), 0x80); // the screen stays
    EXPECT_EQ(family.State().pendingAid, 0);

    session.pcCommandRuns = true;
    Host(2, screen);
    EXPECT_EQ(Cell(1), 0x00);
    EXPECT_EQ(family.State().pendingAid, 0xF1); // Enter
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(Tn5250AnswersTest, HostPcCommandMarkerWithRequestZeroPressesEnter)
{
    Host(3, "04 42 00 00");
    Host(2, "04 11 00 08 11 01 01 10 00 07 27 00 fc d7 c3 d6 40");
    const QStringList log = session.log;
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0d 12 a0 00 00 04 00 00 02 01 02 f1 ff ef")});
    EXPECT_FALSE(log.join(' ').contains(QStringLiteral("pc command")));
}

TEST_F(Tn5250AnswersTest, HostPcCommandEnterPassesTheKeyChecksAsATypedEnterWould)
{
    // The keyboard still locked (no unlock in CC2): Enter waits in the type-ahead ring.
    Host(3, "04 42 00 00");
    Host(2, "04 11 00 00 11 01 01 10 00 07 27 00 fc d7 c3 d6 40");
    const QStringList log = session.log;
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("push 2 %1").arg(int(Tn5250Family::KeyEnter))))
        << log.join('\n').toStdString();
    // Unlocked, a modified field and a mandatory-entry field left empty: the field check
    // refuses Enter (operator error 0007) and no AID is held for the host.
    session.keyboardOptions = 0x008;   // lock on operator error
    session.terminalOptions = 0x2000; // no automatic help
    Host(2, "04 40 04 11 00 08 11 02 01 1d 48 00 20 00 02 c1 c2 11 03 01 1d 40 08 20 00 02 "
            "11 01 01 10 00 07 27 00 fc d7 c3 d6 40");
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(family.State().lastOperatorError, 0x0007);
    EXPECT_EQ(family.State().keyboardState, Tn5250State::kError);
    EXPECT_EQ(family.State().pendingAid, 0);
}

class Tn5250PrinterTest : public Tn5250Fixture
{
protected:
    void SetUp() override
    {
        family.Install(true);
        session.TakeLog();
    }
};

TEST_F(Tn5250PrinterTest, StartupResponseIsLogged)
{
    // Offsets 10-15 header bytes, 16 "I902", 20 system "SYSA", 28 device "PRT01".
    Host(0, "00 00 00 00 00 00 c9 f9 f0 f2 e2 e8 e2 c1 40 40 40 40 d7 d9 e3 f0 f1 40 40 40 40 40");
    EXPECT_EQ(session.TakeLog(), QStringList {QStringLiteral(
                                     "printer log \"902 Session successfully started, Printer=PRT01, Host=SYSA\"")});
    Host(0, "00 00 00 00 00 00 f8 f9 f9 f9");
    EXPECT_EQ(session.TakeLog(), QStringList {QStringLiteral(
                                     "printer log \"8999 Unknown response code, Printer=, Host=\"")});
}

TEST_F(Tn5250PrinterTest, PrintRecordsAreAnsweredWithEmptyRecords)
{
    Host(1, "c1 c2");
    EXPECT_EQ(session.TakeLog(), (QStringList {QStringLiteral("print data c1 c2"),
                                               QStringLiteral("send 00 0a 12 a0 01 02 04 00 00 01 ff ef")}));
    Host(1, "00");
    EXPECT_EQ(session.TakeLog(), (QStringList {QStringLiteral("print data end"),
                                               QStringLiteral("send 00 0a 12 a0 01 02 04 00 00 01 ff ef")}));
    Host(2, "");
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0a 12 a0 01 02 04 00 00 02 ff ef")});
    Host(3, "04 11 00 00");
    EXPECT_EQ(Sent(), QStringList {QStringLiteral("00 0e 12 a0 01 02 04 80 00 03 10 03 01 01 ff ef")});
}

TEST_F(Tn5250PrinterTest, PrintDataThatCannotBeStoredIsAnsweredWithInterventionRequired)
{
    session.printStores = false;
    Host(1, "c1 c2");
    EXPECT_EQ(session.TakeLog(), (QStringList {QStringLiteral("print data c1 c2"),
                                               QStringLiteral("send 00 0e 12 a0 01 02 04 80 00 01 08 02 00 00 ff ef")}));
}

} // namespace
