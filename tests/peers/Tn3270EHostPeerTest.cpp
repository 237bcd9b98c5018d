// A 3278 session against a scripted TN3270E host on 127.0.0.1 (tests/peers/Tn3270EHost): the
// session's answers while DEVICE-TYPE and FUNCTIONS are agreed, and the RESPONSE records it sends
// back for 3270-DATA records that ask for them, each with the record's sequence number.
#include "testsupport/SessionTestSupport.h"

#include "platform/DdeCodes.h"
#include "termora/engine/dde/DdeItems.h"
#include "termora/model/SessionProfileOptions.h"

#include "platform/MessagePump.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/PeerScriptRun.h"
#include "tests/peers/PeerTestHelpers.h"
#include "tests/peers/Tn3270EHost.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sessiontest;
using peertest::Bytes;

namespace {

// TN3270E header values (RFC 2355).
enum : std::uint8_t {
    kData3270 = 0x00,
    kDataResponse = 0x02,
    kDataBindImage = 0x03,
    kNoResponse = 0x00,
    kErrorResponse = 0x01,
    kAlwaysResponse = 0x02,
    kPositive = 0x00,
    kNegative = 0x01,
    kDeviceEnd = 0x00,
    kCommandReject = 0x00,
    kFunctionBindImage = 0x00,
    kFunctionResponses = 0x02,
};

QByteArray Header(std::uint8_t type, std::uint8_t response, std::uint16_t sequence)
{
    return Tn3270EHost::Header(type, response, sequence);
}

const QByteArray kBind = Tn3270EHost::Bind24x80();
// "HELLO" and "AGAIN" in EBCDIC.
const QByteArray kHello = Bytes({0xC8, 0xC5, 0xD3, 0xD3, 0xD6});
const QByteArray kAgain = Bytes({0xC1, 0xC7, 0xC1, 0xC9, 0xD5});

// BIND, then 3270-DATA records: an Erase/Write that must be answered, a good Write that asks only
// for an error answer, an unknown command that asks for an error answer, one that asks for none,
// and a Write whose sequence number holds 0xFF (doubled on the wire both ways).
std::vector<QByteArray> ScriptedRecords()
{
    return {
        Header(kDataBindImage, kNoResponse, 0) + kBind,
        Header(kData3270, kAlwaysResponse, 1) + Bytes({0xF5, 0xC3, 0x11, 0x40, 0x40})
            + kHello,
        Header(kData3270, kErrorResponse, 2) + Bytes({0xF1, 0xC2}) + kAgain,
        Header(kData3270, kErrorResponse, 3) + Bytes({0x99, 0xC2}),
        Header(kData3270, kNoResponse, 4) + Bytes({0x99, 0xC2}),
        Header(kData3270, kAlwaysResponse, 0x00FF) + Bytes({0xF1, 0xC2}) + kHello,
    };
}

Tn3270EHost::Script NameScreenAnsweredWithOk()
{
    return Tn3270EHost::NameScreenAnsweredWithOk();
}

class Tn3270EHostPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.SetFamily(kFamily3278, 24, 80);
        bed.profile->TelnetTerminalType = QStringLiteral("IBM-3278-2-E");
        bed.profile->LUname = QStringLiteral("TERMLU1");
    }

    // Connects a session to the host and waits until the host's script has ended.
    void Run(Tn3270EHost& host) { peertest::ConnectUntilScriptEnds(bed, session, host); }

    // The RESPONSE records the session sent after the scripted records, as "+ seq data" or
    // "- seq data" in hex; any other record as "other record" and its header.
    static QStringList Responses(const Tn3270EHost& host)
    {
        QStringList found;
        for (const Tn3270EHost::Unit& unit : host.afterRecords()) {
            if (unit.kind != Tn3270EHost::Unit::Record)
                continue;
            const QByteArray& r = unit.bytes;
            if (r.size() < 5 || std::uint8_t(r[0]) != kDataResponse) {
                found.append(QStringLiteral("other record ")
                             + QString::fromLatin1(r.left(5).toHex(' ')));
                continue;
            }
            const QChar sign = std::uint8_t(r[2]) == kPositive ? u'+'
                : std::uint8_t(r[2]) == kNegative               ? u'-'
                                                                : u'?';
            found.append(QString(sign) + u' ' + QString::fromLatin1(r.mid(3, 2).toHex()) + u' '
                         + QString::fromLatin1(r.mid(5).toHex(' ')));
        }
        return found;
    }

    SessionBed bed;
    std::unique_ptr<TestSession> session;
};

TEST_F(Tn3270EHostPeerTest, DeviceTypeAndFunctionsAreAgreed)
{
    Tn3270EHost host({"TERMLU1", Bytes({kFunctionBindImage, kFunctionResponses}),
                      ScriptedRecords()});
    Run(host);

    EXPECT_EQ(host.tn3270EAnswer().verb, 251) << "WILL TN3270E";
    const std::vector<Tn3270EHost::Unit>& answers = host.negotiation();
    ASSERT_EQ(answers.size(), 3u);
    // DEVICE-TYPE REQUEST IBM-3278-2-E CONNECT TERMLU1.
    EXPECT_EQ(answers[0].bytes,
              Bytes({2, 7}) + "IBM-3278-2-E" + Bytes({1}) + "TERMLU1");
    // The session's FUNCTIONS REQUEST asks for BIND-IMAGE and RESPONSES among others.
    const QByteArray& request = answers[1].bytes;
    ASSERT_GE(request.size(), 2);
    EXPECT_EQ(request.left(2), Bytes({3, 7}));
    EXPECT_TRUE(request.mid(2).contains(char(kFunctionBindImage))) << request.toHex(' ').data();
    EXPECT_TRUE(request.mid(2).contains(char(kFunctionResponses))) << request.toHex(' ').data();
    // The host's own list is taken as it is: FUNCTIONS IS with the same functions.
    EXPECT_EQ(answers[2].bytes, Bytes({3, 4, kFunctionBindImage, kFunctionResponses}));

    EXPECT_FALSE(session->IsMarkedForClosing());
    EXPECT_TRUE(IsRecordFamily(session->CurrentFamily()));
    EXPECT_EQ(session->Telnet().DeviceName(), QStringLiteral("TERMLU1"));
    EXPECT_EQ(session->Functions3270E(), 0x05u);
    // The marker was refused after the records: the session read through all of them.
    EXPECT_EQ(host.afterRecords().back().verb, 252) << "WONT 99";
}

// Runs once the 3270 family takes the records (the installed 3270 personality has its HostData
// slot); until then the session only buffers them and the test is skipped.
TEST_F(Tn3270EHostPeerTest, RecordsAreAnsweredWithTheirSequenceNumbers)
{
    struct Case {
        const char* name;
        QByteArray functions;
        QStringList responses;
    };
    const Case cases[] = {
        {"RESPONSES agreed", Bytes({kFunctionBindImage, kFunctionResponses}),
         {QStringLiteral("+ 0001 00"), QStringLiteral("- 0003 00"), QStringLiteral("+ 00ff 00")}},
        {"RESPONSES not agreed: no answers", Bytes({kFunctionBindImage}), {}},
    };
    static_assert(kDeviceEnd == 0 && kCommandReject == 0, "the data bytes above");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tn3270EHost host({"TERMLU1", c.functions, ScriptedRecords()});
        Run(host);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Responses(host).join(u'|').toStdString(),
                  c.responses.join(u'|').toStdString());
        EXPECT_FALSE(session->IsMarkedForClosing());
        session.reset();
    }
}

// A write that stops at a malformed order was not processed whole: a record that asks for a
// response gets exactly one, negative with operation check (02), whatever stopped it; one that
// asks for none gets none, and a good write after them is answered positively.
TEST_F(Tn3270EHostPeerTest, AWriteStoppedByAMalformedOrderIsAnsweredNegativelyOnce)
{
    // A double-byte host code page: a Repeat to Address after a shift-out repeats pairs.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString codePage = folder.filePath(QStringLiteral("dbcs.cpg"));
    {
        QFile file(codePage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("CodePage 930\nCGCSGID 1172 290\nDBCSCGCSGID 1001 300\nBegin DBCS\n"
                   "4040 8140 8141\nEnd\n");
    }
    bed.profile->LanguageFile = codePage;
    const auto write = [](std::uint8_t response, std::uint16_t sequence,
                          std::initializer_list<int> bytes) {
        return Header(kData3270, response, sequence) + Bytes(bytes);
    };
    Tn3270EHost host({"TERMLU1", Bytes({kFunctionBindImage, kFunctionResponses}),
                      {Header(kDataBindImage, kNoResponse, 0) + kBind,
                       // An SBA with one address byte.
                       write(kAlwaysResponse, 1, {0xF1, 0xC3, 0x11, 0x40}),
                       // An SBA past the largest screen (14-bit address 16383).
                       write(kAlwaysResponse, 2, {0xF1, 0xC3, 0x11, 0x3F, 0xFF}),
                       // A Repeat to Address repeating the SBA order code.
                       write(kAlwaysResponse, 3, {0xF1, 0xC3, 0x3C, 0x40, 0x40, 0x11}),
                       // Pairs after a shift-out over an odd number of cells (1 to 10).
                       write(kAlwaysResponse, 4, {0xF5, 0xC3, 0x0E, 0x3C, 0x40, 0x4A, 0x42, 0xC1}),
                       // Write Structured Field: an Outbound 3270DS whose write is cut short.
                       write(kAlwaysResponse, 5, {0xF3, 0x00, 0x07, 0x40, 0x00, 0xF1, 0xC3, 0x11}),
                       write(kErrorResponse, 6, {0xF1, 0xC3, 0x11, 0x40}),
                       write(kNoResponse, 7, {0xF1, 0xC3, 0x11, 0x40}),
                       write(kAlwaysResponse, 8, {0xF1, 0xC3, 0xC1})}});
    Run(host);
    if (HasFatalFailure())
        return;
    // 4 is refused only in double-byte mode (one byte repeated over the odd stretch is fine).
    EXPECT_EQ(Responses(host).join(u'|').toStdString(),
              std::string("- 0001 02|- 0002 02|- 0003 02|- 0004 02|- 0005 02|- 0006 02|+ 0008 00"));
    EXPECT_FALSE(session->IsMarkedForClosing());
    session.reset();
}

// The round trip of a 3270 screen: the host sends a screen with an input field, the session
// types into it and presses Enter, the host gets the AID, the cursor address and the field, and
// its answer unlocks the keyboard.
TEST_F(Tn3270EHostPeerTest, TypedFieldGoesToTheHostWithEnterAndTheAnswerUnlocks)
{
    Tn3270EHost host(NameScreenAnsweredWithOk());
    ASSERT_NE(host.port(), 0u);
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
    session = bed.MakeSession();
    session->capture = false;
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return session->Tn3270().IsFieldAttribute(5) || session->IsMarkedForClosing(); },
        kWaitMs))
        << host.failure() << " / " << session->StatusMessage().toStdString();
    ASSERT_EQ(session->CursorAddress(), 6);

    for (const char16_t c : u"abc")
        if (c)
            session->TypeCharacter(c);
    session->ExecuteKeyFunction(32913); // Enter
    EXPECT_EQ(session->Tn3270().State().lockReason, KeyboardLockReason::WaitingForHost);
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return host.finished() || session->IsMarkedForClosing(); }, kWaitMs))
        << host.failure();
    ASSERT_STREQ(host.failure(), "");

    // Header, Enter, cursor address 9, SBA to 6, "abc" in EBCDIC.
    EXPECT_EQ(host.clientRecord().toHex(' ').toStdString(),
              "00 00 00 00 00 7d 40 c9 11 40 c6 81 82 83");
    EXPECT_EQ(session->Tn3270().State().lockReason, KeyboardLockReason::NotLocked);
    EXPECT_EQ(session->GetRowText(1), QStringLiteral("OK\r\n"));
}

// A screen the host writes reaches what watches the session: the DDE advise loop on the
// presentation space, the bring-to-front option and the highlight of the hidden session's tab.
TEST_F(Tn3270EHostPeerTest, AHostWriteReachesTheDdeAdviseLoopAndTheHiddenTab)
{
    const QByteArray screen = Header(kData3270, kNoResponse, 1)
        + Bytes({0xF5, 0xC3, 0x1D, 0x60, 0xD5, 0xC1, 0xD4, 0xC5, 0x1D, 0x40, 0x13});
    Tn3270EHost::Script script {"TERMLU1", Bytes({kFunctionBindImage}), {}, {}};
    script.records = {Header(kDataBindImage, kNoResponse, 0) + kBind, screen};
    Tn3270EHost host(std::move(script));
    ASSERT_NE(host.port(), 0u);
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
    bed.profile->HostOptions |= hostopt::TopOnUpdate;
    session = bed.MakeSession();
    session->capture = false;
    ASSERT_TRUE(session->Dde().AdviseStart(QStringLiteral("PS")));
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return session->Tn3270().IsFieldAttribute(5) || session->IsMarkedForClosing(); },
        kWaitMs))
        << host.failure() << " / " << session->StatusMessage().toStdString();

    const auto advised = std::find(bed.frame.ddeAdvises.begin(), bed.frame.ddeAdvises.end(),
                                   std::make_pair(int(DdeItems::kAdvisePresentationSpace),
                                                  static_cast<CTermoraSession*>(session.get())));
    EXPECT_NE(advised, bed.frame.ddeAdvises.end());
    EXPECT_FALSE(bed.frame.broughtToFront.empty());
    EXPECT_FALSE(bed.frame.highlightedTabs.empty());
    const QByteArray text = session->Dde().Request(platform::dde::CF_TEXT, QStringLiteral("R1"), {}, 0).value_or("");
    EXPECT_TRUE(text.contains("NAME")) << text.constData();
}

// A logon script drives the session against the host: it waits for the screen, moves the cursor,
// types, presses Enter (waiting for the keyboard), and waits for the answer, whose label it takes.
TEST_F(Tn3270EHostPeerTest, ALogonScriptWaitsTypesPressesEnterAndTakesTheAnswersLabel)
{
    peertest::PeerScriptRun run;
    testsupport::ScriptedMessageBoxes boxes;
    Tn3270EHost host(NameScreenAnsweredWithOk());
    ASSERT_NE(host.port(), 0u);
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
    session = bed.MakeSession();
    session->capture = false;

    const QString path = run.Write("WaitFor \"NAME\"\n"
                                   "CursorTo 1,7\n"
                                   "Type \"ab\",\"c\"\n"
                                   "Key \"Enter\"\n"
                                   "WaitFor \"SIGNED OFF\",\"off:\",\"OK\",\"in:\"\n"
                                   "Exit\n"
                                   "off:\n"
                                   "$r = \"off\"\n"
                                   "Exit\n"
                                   "in:\n"
                                   "$r = \"in\"\n");
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
    ASSERT_TRUE(run.Run(*session, path, kWaitMs, [&] { return session->IsMarkedForClosing(); }))
        << host.failure();
    // The script may take its label as soon as the answer is on the screen, before the host has
    // ended its side.
    ASSERT_TRUE(platform::pumpUntil([&] { return host.finished(); }, kWaitMs)) << host.failure();
    ASSERT_STREQ(host.failure(), "");
    EXPECT_EQ(host.clientRecord().toHex(' ').toStdString(),
              "00 00 00 00 00 7d 40 c9 11 40 c6 81 82 83");
    EXPECT_EQ(run.Value(QStringLiteral("$r")), QStringLiteral("in"));
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace
