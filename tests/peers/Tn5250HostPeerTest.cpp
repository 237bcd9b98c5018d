// A 5250 display session against a scripted 5250 host on 127.0.0.1 (tests/peers/Tn5250Host):
// the Telnet negotiation (terminal type, the TN5250E environment, BINARY and EOR), a sign-on
// screen with its fields, the answers to Read Immediate, and the negative responses to malformed
// records. The records and the answers expected are written from the 5250 data stream and the
// GDS header, byte by byte.
#include "testsupport/SessionTestSupport.h"

#include "tests/peers/PeerScriptRun.h"
#include "tests/peers/PeerTestHelpers.h"
#include "tests/peers/Tn5250Host.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sessiontest;
using peertest::Bytes;

namespace {

// Text in EBCDIC (code page 37): letters, digits, blank, '.', ':' and '-'.
QByteArray Ebcdic(const char* text)
{
    QByteArray out;
    for (const char* c = text; *c; ++c) {
        const char ch = *c;
        if (ch >= 'A' && ch <= 'I')
            out.append(char(0xC1 + (ch - 'A')));
        else if (ch >= 'J' && ch <= 'R')
            out.append(char(0xD1 + (ch - 'J')));
        else if (ch >= 'S' && ch <= 'Z')
            out.append(char(0xE2 + (ch - 'S')));
        else if (ch >= 'a' && ch <= 'i')
            out.append(char(0x81 + (ch - 'a')));
        else if (ch >= 'j' && ch <= 'r')
            out.append(char(0x91 + (ch - 'j')));
        else if (ch >= 's' && ch <= 'z')
            out.append(char(0xA2 + (ch - 's')));
        else if (ch >= '0' && ch <= '9')
            out.append(char(0xF0 + (ch - '0')));
        else if (ch == '.')
            out.append(char(0x4B));
        else if (ch == ':')
            out.append(char(0x7A));
        else if (ch == '-')
            out.append(char(0x60));
        else
            out.append(char(0x40));
    }
    return out;
}

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// Operation codes, commands and orders of the 5250 data stream.
enum : std::uint8_t {
    kOpInvite = 1,
    kOpOutputOnly = 2,
    kOpPutGet = 3,
    kOpReadImmediate = 6,
    kEscape = 0x04,
    kClearUnit = 0x40,
    kWriteToDisplay = 0x11,
    kReadMdtFields = 0x52,
    kReadImmediate = 0x72,
    kReadImmediateAlternate = 0x83,
    kSoh = 0x01,
    kSba = 0x11,
    kIc = 0x13,
    kSf = 0x1D,
    kRoll = 0x23,
};

// "Sign On" on row 1, a user field at row 6 column 53 (10 cells, MDT on, monocase, attribute
// 0x24 underline) holding the host's text, a password field at row 7 column 53 (10 cells,
// non-display attribute 0x27), the insert cursor in the user field; then Read MDT Fields.
QByteArray SignOnScreen(const QByteArray& userText)
{
    QByteArray data = Bytes({kEscape, kClearUnit, kEscape, kWriteToDisplay, 0x00, 0x08});
    data += Bytes({kSba, 1, 36}) + Ebcdic("Sign On");
    data += Bytes({kSba, 6, 17}) + Ebcdic("User . . . . .");
    data += Bytes({kSba, 6, 52, kSf, 0x48, 0x20, 0x24, 0x00, 0x0A}) + userText;
    data += Bytes({kSba, 7, 17}) + Ebcdic("Password . . .");
    data += Bytes({kSba, 7, 52, kSf, 0x40, 0x00, 0x27, 0x00, 0x0A});
    data += Bytes({kIc, 6, 53});
    data += Bytes({kEscape, kReadMdtFields, 0x00, 0x00});
    return Tn5250Host::GdsRecord(kOpPutGet, data);
}

// The next screen: "MAIN MENU" at row 1 column 2 on a cleared screen.
QByteArray MenuScreen()
{
    return Tn5250Host::GdsRecord(
        kOpOutputOnly, Bytes({kEscape, kClearUnit, kEscape, kWriteToDisplay, 0x00, 0x08, kSba, 1,
                              2})
            + Ebcdic("MAIN MENU"));
}

class Tn5250HostPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.SetFamily(kFamily5250, 24, 80);
        bed.profile->LUname = QStringLiteral("TERMDEV1");
    }

    // Connects a session to the host and waits until the host's script has ended.
    void Run(Tn5250Host& host) { peertest::ConnectUntilScriptEnds(bed, session, host); }

    // The character bytes of `count` cells from row and column (both from 1).
    QByteArray CellBytes(int row, int column, int count) const
    {
        const std::vector<ScreenCell>& cells = session->Cells();
        QByteArray bytes;
        for (int address = (row - 1) * 80 + column - 1, end = address + count; address < end;
             ++address)
            bytes.append(address < int(cells.size()) ? char(cells[std::size_t(address)].character)
                                                     : '?');
        return bytes;
    }

    // The records the session sent after the scripted records.
    static std::vector<QByteArray> ClientRecords(const Tn5250Host& host)
    {
        std::vector<QByteArray> records;
        for (const Tn5250Host::Unit& unit : host.afterRecords())
            if (unit.kind == Tn5250Host::Unit::Record)
                records.push_back(unit.bytes);
        return records;
    }

    SessionBed bed;
    std::unique_ptr<TestSession> session;
};

TEST_F(Tn5250HostPeerTest, NegotiationAgreesTerminalTypeEnvironmentAndRecordMode)
{
    // NEW-ENVIRON VAR 0, VALUE 1, USERVAR 3 (RFC 1572).
    const QByteArray deviceName = Bytes({3}) + "DEVNAME" + Bytes({1}) + "TERMDEV1";
    struct Case {
        const char* name;
        std::uint16_t rows, columns;
        QByteArray request;
        const char* terminalType;
        QByteArray environ;
    };
    const Case cases[] = {
        {"everything asked for", 24, 80, Bytes({0, 3}), "IBM-3179-2", deviceName},
        {"DEVNAME asked for", 24, 80, Bytes({3}) + "DEVNAME", "IBM-3179-2", deviceName},
        // The host's seed follows IBMRSEED directly; it is not sent back (RFC 4777).
        {"IBMRSEED with a seed, then everything", 24, 80,
         Bytes({3}) + "IBMRSEED" + Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 3}),
         "IBM-3179-2", Bytes({3}) + "IBMRSEED" + Bytes({1}) + deviceName},
        {"27 x 132 model", 27, 132, Bytes({3}) + "DEVNAME", "IBM-3477-FC", deviceName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bed.SetFamily(kFamily5250, c.rows, c.columns);
        Tn5250Host host({c.request, {}, {}});
        Run(host);
        if (HasFatalFailure())
            return;
        // The host checked WILL NEW-ENVIRON, WILL TERMINAL-TYPE and BINARY and EOR both ways.
        EXPECT_EQ(host.terminalType().toStdString(), c.terminalType);
        EXPECT_EQ(Hex(host.environAnswer()), Hex(c.environ));
        EXPECT_FALSE(session->IsMarkedForClosing());
        EXPECT_EQ(session->CurrentFamily(), kFamily5250);
        EXPECT_EQ(host.afterRecords().back().verb, 252) << "WONT 99";
        session.reset();
    }
}

TEST_F(Tn5250HostPeerTest, SignOnScreenIsWrittenWithItsFields)
{
    Tn5250Host host({Bytes({3}) + "DEVNAME", {SignOnScreen(Ebcdic("QUSER"))}, {}});
    Run(host);
    if (HasFatalFailure())
        return;

    EXPECT_EQ(Hex(CellBytes(1, 36, 7)), Hex(Ebcdic("Sign On")));
    EXPECT_EQ(Hex(CellBytes(6, 17, 14)), Hex(Ebcdic("User . . . . .")));
    // Attribute, the host's text, nulls to the field's end, the closing attribute 0x20.
    EXPECT_EQ(Hex(CellBytes(6, 52, 12)), "24 d8 e4 e2 c5 d9 00 00 00 00 00 20");
    EXPECT_EQ(Hex(CellBytes(7, 52, 12)), "27 00 00 00 00 00 00 00 00 00 00 20");
    // The insert cursor: row 6 column 53.
    EXPECT_EQ(session->CursorAddress(), 5 * 80 + 52);
    // Read MDT Fields waits for an AID: nothing is sent back.
    EXPECT_TRUE(ClientRecords(host).empty()) << Hex(ClientRecords(host).front());
    EXPECT_FALSE(session->IsMarkedForClosing());
}

// The sign-on exchange: the screen with Read MDT Fields, the host's Read Immediate, the
// session's answer with AID 0x00 from the cursor in the user field, then the host's next screen.
TEST_F(Tn5250HostPeerTest, ReadImmediateIsAnsweredAndTheNextScreenShown)
{
    const std::string header33 = "00 21 12 a0 00 00 04 00 00 06 ";
    const std::string blanks10 = "40 40 40 40 40 40 40 40 40 40";
    struct Case {
        const char* name;
        std::uint8_t command;
        QByteArray userText;
        std::string answer;
    };
    const Case cases[] = {
        // Every field in table order, nulls as blanks.
        {"Read Immediate", kReadImmediate, Ebcdic("QUSER"),
         header33 + "06 35 00 d8 e4 e2 c5 d9 40 40 40 40 40 " + blanks10},
        // Fields with MDT only, each behind SBA to its first cell, trailing nulls left out.
        {"Read Immediate Alternate", kReadImmediateAlternate, Ebcdic("QUSER"),
         "00 15 12 a0 00 00 04 00 00 06 06 35 00 11 06 35 d8 e4 e2 c5 d9"},
        // 0xFF in a field travels doubled and counts once in the record length.
        {"0xFF in the field", kReadImmediate, Ebcdic("QUSER") + Bytes({0xFF}),
         header33 + "06 35 00 d8 e4 e2 c5 d9 ff 40 40 40 40 " + blanks10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tn5250Host host({Bytes({3}) + "DEVNAME",
                         {SignOnScreen(c.userText),
                          Tn5250Host::GdsRecord(kOpReadImmediate, Bytes({kEscape, c.command}))},
                         {MenuScreen()}});
        Run(host);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Hex(host.clientRecord()), c.answer);
        EXPECT_EQ(ClientRecords(host).size(), 1u);
        EXPECT_EQ(Hex(CellBytes(1, 1, 11)), "20 " + Hex(Ebcdic("MAIN MENU")) + " 00");
        EXPECT_EQ(Hex(CellBytes(6, 52, 3)), "00 00 00");
        EXPECT_FALSE(session->IsMarkedForClosing());
        session.reset();
    }
}

// The sign-on exchange typed at the keyboard: the user name into the monocase user field, Tab to
// the password field, the password, Enter; the host gets the Read MDT answer with AID 0xF1, the
// cursor and both fields behind SBA, then sends the next screen.
TEST_F(Tn5250HostPeerTest, TypedSignOnIsSentWithEnterAsTheReadMdtAnswer)
{
    Tn5250Host host({Bytes({3}) + "DEVNAME", {SignOnScreen(QByteArray())}, {MenuScreen()}});
    ASSERT_NE(host.port(), 0u);
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
    session = bed.MakeSession();
    session->capture = false;
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            return (session->Tn5250().State().readPending && !session->Tn5250().KeyboardLocked())
                   || session->IsMarkedForClosing();
        },
        kWaitMs))
        << host.failure() << " / " << session->StatusMessage().toStdString();
    ASSERT_EQ(session->CursorAddress(), 5 * 80 + 52);

    for (const char16_t c : u"qpgmr")
        if (c)
            session->TypeCharacter(c);
    session->ExecuteKeyFunction(Tn5250Family::KeyTab);
    ASSERT_EQ(session->CursorAddress(), 6 * 80 + 52);
    for (const char16_t c : u"secret1")
        if (c)
            session->TypeCharacter(c);
    session->ExecuteKeyFunction(Tn5250Family::KeyEnter);
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return host.finished() || session->IsMarkedForClosing(); }, kWaitMs))
        << host.failure();
    ASSERT_STREQ(host.failure(), "");

    // Header (operation code 3 repeated), cursor row 7 column 60, AID Enter, the user field
    // upper-cased by monocase, the password field as typed; trailing nulls left out.
    EXPECT_EQ(Hex(host.clientRecord()),
              "00 1f 12 a0 00 00 04 00 00 03 07 3c f1 11 06 35 d8 d7 c7 d4 d9 "
              "11 07 35 a2 85 83 99 85 a3 f1");
    EXPECT_EQ(ClientRecords(host).size(), 1u);
    EXPECT_EQ(Hex(CellBytes(1, 2, 9)), Hex(Ebcdic("MAIN MENU")));
    EXPECT_FALSE(session->IsMarkedForClosing());
}

// A sign-on script: it waits for the sign-on screen, types the user, moves to the password field,
// types it and presses Enter, then waits for the menu or the sign-on's error.
TEST_F(Tn5250HostPeerTest, ASignOnScriptTypesBothFieldsAndWaitsForTheMenu)
{
    peertest::PeerScriptRun run;
    testsupport::ScriptedMessageBoxes boxes;
    Tn5250Host host({Bytes({3}) + "DEVNAME", {SignOnScreen(QByteArray())}, {MenuScreen()}});
    ASSERT_NE(host.port(), 0u);
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
    session = bed.MakeSession();
    session->capture = false;

    const QString path = run.Write("WaitFor \"Password . . .\"\n"
                                   "Type \"qpgmr\"\n"
                                   "CursorTo 7,53\n"
                                   "Type \"secret1\"\n"
                                   "Key \"Enter\"\n"
                                   "WaitFor \"MAIN MENU\",\"menu:\",\"not valid\",\"refused:\"\n"
                                   "Exit\n"
                                   "refused:\n"
                                   "$r = \"refused\"\n"
                                   "Exit\n"
                                   "menu:\n"
                                   "$r = \"menu\"\n");
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
    ASSERT_TRUE(run.Run(*session, path, kWaitMs, [&] { return session->IsMarkedForClosing(); }))
        << host.failure();
    // The script may go on as soon as the menu is on the screen, before the host has ended its
    // side.
    ASSERT_TRUE(platform::pumpUntil([&] { return host.finished(); }, kWaitMs)) << host.failure();
    ASSERT_STREQ(host.failure(), "");
    EXPECT_EQ(Hex(host.clientRecord()),
              "00 1f 12 a0 00 00 04 00 00 03 07 3c f1 11 06 35 d8 d7 c7 d4 d9 "
              "11 07 35 a2 85 83 99 85 a3 f1");
    EXPECT_EQ(run.Value(QStringLiteral("$r")), QStringLiteral("menu"));
    EXPECT_TRUE(boxes.requests().empty());
}

// Each malformed record gets one negative response (ERR flag, the code, the operation code of
// the last record received); the session stays connected and takes the next good record.
TEST_F(Tn5250HostPeerTest, MalformedRecordsGetTheirNegativeResponses)
{
    const QByteArray clear = Bytes({kEscape, kClearUnit});
    const QByteArray wtd = Bytes({kEscape, kWriteToDisplay, 0x00, 0x00});
    // 257 one-cell fields, each behind SBA to its attribute cell.
    QByteArray fields = clear + wtd;
    for (int i = 0; i < 257; ++i)
        fields += Bytes({kSba, 2 * i / 80 + 1, 2 * i % 80 + 1, kSf, 0x40, 0x00, 0x20, 0x00, 0x01});

    struct Case {
        const char* name;
        QByteArray record;
        const char* response;
    };
    // A Put/Get record: Clear Unit, Write To Display and the orders.
    const auto screen = [&](const QByteArray& orders) {
        return Tn5250Host::GdsRecord(kOpPutGet, clear + wtd + orders);
    };
    const Case cases[] = {
        {"row 25 of 24", screen(Bytes({kSba, 25, 1})), "80 00 03 10 05 01 22"},
        // Sent after a Put/Get record and with Put/Get's code: the answer's code is 03 either way.
        {"length 10 in a record of 12",
         Bytes({0x00, 0x0A, 0x12, 0xA0, 0x00, 0x00, 0x04, 0x00, 0x00, 0x03, 0x04, 0x40}),
         "80 00 03 10 05 01 21"},
        {"unknown operation code", Tn5250Host::GdsRecord(7, {}), "80 00 07 10 03 01 01"},
        {"Write To Display in an Invite", Tn5250Host::GdsRecord(kOpInvite, wtd),
         "80 00 01 10 03 01 01"},
        {"no escape where a command starts",
         Tn5250Host::GdsRecord(kOpPutGet, Bytes({kWriteToDisplay, 0x00, 0x00})),
         "80 00 03 10 03 01 01"},
        {"order without its operands", screen(Bytes({kSba, 5})), "80 00 03 10 05 01 21"},
        {"field of 1920 from row 1 column 2",
         screen(Bytes({kSba, 1, 1, kSf, 0x40, 0x00, 0x20, 0x07, 0x80})), "80 00 03 10 05 01 28"},
        {"field over a field that starts elsewhere",
         screen(Bytes({kSba, 2, 1, kSf, 0x40, 0x00, 0x20, 0x00, 0x0A, kSba, 2, 5, kSf, 0x40, 0x00,
                       0x20, 0x00, 0x02})),
         "80 00 03 10 05 01 26"},
        {"257th field", Tn5250Host::GdsRecord(kOpPutGet, fields), "80 00 03 10 05 01 29"},
        {"write past the last cell", screen(Bytes({kSba, 24, 80}) + Ebcdic("AB")),
         "80 00 03 10 05 01 2a"},
        {"Start of Header of 8 bytes", screen(Bytes({kSoh, 8, 0, 0, 0, 0, 0, 0, 0, 0})),
         "80 00 03 10 05 01 2b"},
        {"Roll with top row below bottom row",
         Tn5250Host::GdsRecord(kOpPutGet, clear + Bytes({kEscape, kRoll, 0x01, 5, 3})),
         "80 00 03 10 05 01 2c"},
        {"middle segment of a continued field without a first",
         screen(Bytes({kSba, 3, 1, kSf, 0x40, 0x00, 0x86, 0x03, 0x20, 0x00, 0x05})),
         "80 00 03 10 05 01 35"},
    };

    Tn5250Host::Script script {Bytes({3}) + "DEVNAME", {}, {}};
    for (const Case& c : cases)
        script.records.push_back(c.record);
    // A good record after them all.
    script.records.push_back(screen(Bytes({kSba, 2, 2}) + Ebcdic("STILL HERE")));
    Tn5250Host host(std::move(script));
    Run(host);
    if (HasFatalFailure())
        return;

    const std::vector<QByteArray> records = ClientRecords(host);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_LT(i, records.size());
        // Length 14, record type 0x12A0, reserved, header length 4, then flags, 0, opcode, code.
        EXPECT_EQ(Hex(records[i]),
                  std::string("00 0e 12 a0 00 00 04 ") + cases[i].response);
    }
    EXPECT_EQ(records.size(), std::size(cases));
    EXPECT_EQ(Hex(CellBytes(2, 2, 10)), Hex(Ebcdic("STILL HERE")));
    EXPECT_FALSE(session->IsMarkedForClosing());
}

} // namespace
