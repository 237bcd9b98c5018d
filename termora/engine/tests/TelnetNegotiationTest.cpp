// The Telnet layer of a session: host bytes in, exact bytes out.
#include "testsupport/SessionTestSupport.h"

#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <initializer_list>
#include <openssl/ssl.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace telnet;
using sessiontest::SessionBed;
using sessiontest::TestSession;

// Elements are int so that command constants and values above 127 can share one braced list; a
// list of char would reject 255 as a narrowing conversion where char is signed. Each value is cut
// to its low eight bits, so 0xFF is stored as the single byte 0xFF.
QByteArray B(std::initializer_list<int> bytes)
{
    QByteArray result;
    for (int byte : bytes)
        result.append(char(byte));
    return result;
}

// Gives the three bytes of a plain option command, for example FF FD 18 for DO with option 24.
// Tests join several with + to put more than one command into a single received chunk.
QByteArray Cmd(int command, int option) { return B({IAC, command, option}); }
// The body goes in unchanged, with no doubling of 0xFF. A caller whose body holds 0xFF has to
// write it twice, as the window size cases do; otherwise that byte would begin a Telnet command
// inside the expected bytes.
QByteArray Sb(int option, const QByteArray& body)
{
    return B({IAC, SB, option}) + body + B({IAC, SE});
}

// The answer to TERMINAL-TYPE SEND with the name.
QByteArray TypeIs(const QByteArray& name) { return Sb(OptTerminalType, B({0}) + name); }
// The body byte 1 is SEND, where TypeIs uses 0 for IS. These constants are built by the functions
// above them, and objects in one source file are initialised in the order they are defined, so a
// constant made from another has to stay below it.
const QByteArray kTypeSend = Sb(OptTerminalType, B({1}));

// TN3270E messages.
QByteArray T3(const QByteArray& body) { return Sb(OptTn3270E, body); }
// TN3270E puts the verb first here: 8 is SEND and 2 is DEVICE-TYPE. In the messages that carry a
// value the subject comes first, so a request begins 2, 7 and an IS begins 2, 4.
const QByteArray kSendDeviceType = T3(B({8, 2}));
// The default how of -1 gives a request with the type alone. With 1 the name follows as CONNECT
// and with 0 as ASSOCIATE. The lu argument is used just when how is at least 0, so passing a name
// without how leaves it out of the bytes.
QByteArray DeviceTypeRequest(const QByteArray& type, int how = -1, const QByteArray& lu = {})
{
    QByteArray body = B({2, 7}) + type;
    if (how >= 0)
        body += B({how}) + lu;
    return T3(body);
}
// The byte 1 between the type and the LU is the same CONNECT code that DeviceTypeRequest takes as
// how. The LU here is the one the host grants, which may differ from the one the session asked
// for.
QByteArray DeviceTypeIs(const QByteArray& type, const QByteArray& lu)
{
    return T3(B({2, 4}) + type + B({1}) + lu);
}
// DEVICE-TYPE REJECT followed by a reason: 5 introduces the reason and 1 is its code. The tests
// use it to move the session on to its next LU or type.
const QByteArray kDeviceTypeReject = T3(B({2, 6, 5, 1}));
// FUNCTIONS REQUEST with the function codes 0, 2, 4, 1, 3. The answers are compared byte for byte,
// so this order matters to the tests although the codes form a set. Each code c stands for bit 1
// << c in Functions3270E(), which makes the five together 0x1F.
const QByteArray kSessionFunctionsRequest = T3(B({3, 7, 0, 2, 4, 1, 3}));

// NEW-ENVIRON pieces.
QByteArray UserVar(const QByteArray& name, const QByteArray& value)
{
    // The bytes are 3 for USERVAR, the name, 1 for VALUE, then the value. Nothing is escaped, so
    // an expected answer whose name or value holds 0 to 3 or 0xFF is written out by hand in the
    // tests. An empty value still leaves the 1 at the end.
    return B({3}) + name + B({1}) + value;
}
QByteArray Var(const QByteArray& name, const QByteArray& value)
{
    // Same layout as UserVar, but led by 0 for VAR. The session has to answer with the kind it was
    // asked for, so the two must not be swapped in an expected answer.
    return B({0}) + name + B({1}) + value;
}
// The leading 0 is IS and the 1 in EnvironSend is SEND. They share their values with VAR and
// VALUE, and just the position directly after the option byte tells them apart.
QByteArray EnvironIs(const QByteArray& body) { return Sb(OptNewEnviron, B({0}) + body); }
QByteArray EnvironSend(const QByteArray& list) { return Sb(OptNewEnviron, B({1}) + list); }

// Comparing spaced hex text instead of the byte arrays makes a failed check show both sides in
// readable form, such as "ff fb 18", including bytes that do not print.
std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// The texts of a trace file's stamped records (time stamp and handle taken off), and its raw
// lines.
QStringList TraceRecords(const QString& path, QStringList* rawLines = nullptr)
{
    QFile file(path);
    // A file that can't be opened gives an empty list and leaves rawLines as it was, so a later
    // check for an expected record fails instead of the helper stopping the test.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList records;
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // Raw lines are collected before the stamp is looked at, so they include continuation
        // lines and blank ones. They are trimmed too, so a check on how a line starts ignores
        // leading white space.
        if (rawLines)
            rawLines->append(text);
        // The colons inside the time stamp are followed by digits, so the first ": " found is the
        // one after the stamp and handle. Cutting there once keeps the later ": " in texts such as
        // "RCVD: IAC DO 99".
        if (stamp.match(text).hasMatch())
            records.append(text.mid(text.indexOf(QStringLiteral(": ")) + 2));
    }
    return records;
}

// A session whose host data, sends and inner state the tests reach.
class Capture : public TestSession
{
public:
    using TestSession::TestSession;


    // Record mode: each record handed over at IAC EOR.
    int Record(int length, const std::uint8_t* bytes)
    {
        // The QByteArray constructor copies the bytes, so a stored record stays valid when the
        // session goes on using its buffer for the next one. An empty record, sent as a bare IAC
        // EOR, is stored as an empty array and still counts.
        records.append(QByteArray(reinterpret_cast<const char*>(bytes), length));
        return length;
    }
    // A character family: takes the bytes up to the next IAC; a call that starts with IAC is
    // the doubled 0xFF. With `echo`, each call sends "!" straight away.
    int Stream(int length, const std::uint8_t* bytes)
    {
        // The return value tells the session how many bytes were consumed. For "ab" followed by a
        // command, the scan stops at the IAC and returns 2. For a call that begins with IAC the
        // whole length is taken, since scanning from there would return 0 and make no progress.
        // The first byte is read without a check, so length must be at least 1.
        int taken = length;
        if (bytes[0] != IAC) {
            taken = 0;
            while (taken < length && bytes[taken] != IAC)
                ++taken;
        }
        // The call is stored before the echo goes out. The echo is sent while the chunk is still
        // being processed, which lets a test see how handler output is ordered against negotiation
        // answers.
        calls.append(QByteArray(reinterpret_cast<const char*>(bytes), taken));
        if (echo)
            SendText(QStringLiteral("!"));
        return taken;
    }
    void CaptureRecords()
    {
        // Replaces the host data handler of the personality now in place. Tests for records call
        // it after BINARY and END-OF-RECORD have switched the family, so that the hook sits on the
        // personality that gets the records. The cast holds because Make creates the session as a
        // Capture.
        m_personality.HostData = [](CTermoraSession& session, auto... arguments) {
            return static_cast<Capture&>(session).Record(arguments...);
        };
    }
    void CaptureStream()
    {
        // The lambda captures nothing and receives the session as an argument; the parameter pack
        // passes on whatever else the handler is given. For a character family the hook can be set
        // straight after Make, as no switch of family is needed first.
        m_personality.HostData = [](CTermoraSession& session, auto... arguments) {
            return static_cast<Capture&>(session).Stream(arguments...);
        };
    }

    // The unit is the largest number of bytes FlushOutput hands to one TransmitBytes call; 0 means
    // the whole buffer goes in one call.
    void SetSendUnit(int unit) { m_sendUnit = unit; }
    // The view is not owned. It has to outlive the session, which is why a test with its own view
    // declares it before the session: locals are destroyed in reverse order.
    void Show(SessionView* view, bool shown)
    {
        m_view = view;
        m_shown = shown;
    }
    // The session frees the context.
    void SetTlsContext(SSL_CTX* context) { m_tls.context = context; }
    // The interval is in milliseconds, while NextKeepAlive() is in the same seconds as the
    // session's clock: 60000 moves the next time 60 ahead. An interval of 0 leaves the next time
    // at 0.
    void SetKeepAliveInterval(int milliseconds) { m_timers.keepAliveInterval = milliseconds; }
    // Connected to a command proxy whose login dialogue has not started.
    void AwaitProxyLogin() { SetConnectionState(ConnectionState::CommandProxyLogin); }
    std::int64_t NextKeepAlive() const { return m_timers.nextKeepAlive; }

    // The three lists record different boundaries: records has one entry for each IAC EOR, calls
    // has one for each call of the stream handler, and pieces has one for each TransmitBytes call.
    QList<QByteArray> records;
    QList<QByteArray> calls;
    std::vector<QByteArray> pieces;
    bool echo = false;

protected:
    void TransmitBytes(const char* bytes, int count) override
    {
        // Keeps a copy with its boundaries before passing the bytes on to the base class.
        // TakeSent() returns the output joined together, so tests about how output is split or
        // grouped have to look at pieces. Taking the sent bytes does not clear pieces.
        pieces.emplace_back(bytes, count);
        TestSession::TransmitBytes(bytes, count);
    }
};

// Each test gets a new fixture and so a new profile, but the cases in one test's loop share it. A
// case must therefore set the options it depends on before calling Make, including setting them
// back to 0 or empty; a session made earlier gives no protection against values left by the
// previous case.
class Telnet : public ::testing::Test
{
protected:
    // A connected session of the family; a non-empty type replaces the model's Telnet types.
    std::unique_ptr<Capture> Make(TerminalFamily family, int rows = 24, int columns = 80,
                                  const QString& type = QString())
    {
        // The family goes into the profile first, because it brings the model's own Telnet types,
        // and a given type then replaces them. Both have to be there before the session is made.
        // An empty type keeps the model's list.
        bed.SetFamily(family, std::uint16_t(rows), std::uint16_t(columns));
        if (!type.isEmpty())
            bed.profile->TelnetTerminalType = type;
        auto session = bed.MakeSession<Capture>();
        // Without this the session is not connected, and its answers are dropped instead of sent,
        // so Exchange would return nothing.
        session->PretendConnected();
        return session;
    }

    // Feeds one chunk and returns what went out because of it.
    static QByteArray Exchange(Capture& session, const QByteArray& in)
    {
        // TakeSent() hands over what has been sent and empties it, so a row of Exchange calls on
        // one session returns separate answers. Calling Receive directly instead lets the output
        // of several chunks gather until the next TakeSent().
        session.Receive(in);
        return session.TakeSent();
    }

    SessionBed bed;
};

// ---- The option matrix ----

TEST_F(Telnet, OptionAnswers)
{
    struct Case {
        const char* name;
        TerminalFamily family;
        std::uint32_t terminalOptions;
        const char* lu;
        QByteArray in;
        QByteArray out;
    };
    // The cases show two kinds of answer. An option the session supports is answered when its
    // state changes, so a repeated WILL ECHO gets one DO; this keeps two ends from answering each
    // other without end. An option it refuses is answered each time, as with WILL and then WONT
    // for NAWS, which give two DONT. DO TIMING-MARK is also answered each time, since it asks for
    // a mark in the stream and not for a lasting state.
    const Case cases[] = {
        {"unknown DO", kFamilyVt220, 0, "", Cmd(DO, 99), Cmd(WONT, 99)},
        {"unknown WILL", kFamilyVt220, 0, "", Cmd(WILL, 99), Cmd(DONT, 99)},
        {"unknown WONT", kFamilyVt220, 0, "", Cmd(WONT, 99), Cmd(DONT, 99)},
        {"unknown DONT", kFamilyVt220, 0, "", Cmd(DONT, 99), Cmd(WONT, 99)},
        {"FLOW-CONTROL is not offered", kFamilyVt220, 0, "", Cmd(DO, OptFlowControl),
         Cmd(WONT, OptFlowControl)},
        {"TERMINAL-TYPE DO", kFamilyVt220, 0, "", Cmd(DO, 24), Cmd(WILL, 24)},
        {"TERMINAL-TYPE WILL", kFamilyVt220, 0, "", Cmd(WILL, 24), Cmd(DO, 24)},
        {"TERMINAL-TYPE DONT", kFamilyVt220, 0, "", Cmd(DONT, 24), Cmd(WONT, 24)},
        {"BINARY refused by a character family", kFamilyVt220, 0, "",
         Cmd(WILL, 0) + Cmd(DO, 0), Cmd(DONT, 0) + Cmd(WONT, 0)},
        {"BINARY withdrawn without agreement", kFamily3279, 0, "", Cmd(WONT, 0) + Cmd(DONT, 0),
         {}},
        {"BINARY agreed once", kFamily3279, 0, "", Cmd(WILL, 0) + Cmd(WILL, 0) + Cmd(DO, 0),
         Cmd(DO, 0) + Cmd(WILL, 0)},
        {"ECHO agreed once", kFamilyVt220, 0, "", Cmd(WILL, 1) + Cmd(WILL, 1), Cmd(DO, 1)},
        {"ECHO not both ways", kFamilyVt220, 0, "", Cmd(WILL, 1) + Cmd(DO, 1),
         Cmd(DO, 1) + Cmd(WONT, 1)},
        {"ECHO not both ways, session first", kFamilyVt220, 0, "", Cmd(DO, 1) + Cmd(WILL, 1),
         Cmd(WILL, 1) + Cmd(DONT, 1)},
        {"ECHO withdrawn", kFamilyVt220, 0, "", Cmd(WILL, 1) + Cmd(WONT, 1) + Cmd(WONT, 1),
         Cmd(DO, 1) + Cmd(DONT, 1)},
        {"SUPPRESS GO-AHEAD", kFamilyVt220, 0, "", Cmd(WILL, 3) + Cmd(DO, 3) + Cmd(DO, 3),
         Cmd(DO, 3) + Cmd(WILL, 3)},
        {"SUPPRESS GO-AHEAD withdrawn", kFamilyVt220, 0, "",
         Cmd(DONT, 3) + Cmd(DO, 3) + Cmd(DONT, 3), Cmd(WILL, 3) + Cmd(WONT, 3)},
        {"TIMING-MARK answered every time", kFamilyVt220, 0, "", Cmd(DO, 6) + Cmd(DO, 6),
         Cmd(WILL, 6) + Cmd(WILL, 6)},
        {"TIMING-MARK WILL", kFamilyVt220, 0, "", Cmd(WILL, 6), Cmd(DONT, 6)},
        {"TIMING-MARK WONT", kFamilyVt220, 0, "", Cmd(WONT, 6) + Cmd(DO, 6) + Cmd(WONT, 6),
         Cmd(WILL, 6) + Cmd(DONT, 6)},
        {"END-OF-RECORD", kFamilyVt220, 0, "", Cmd(WILL, 25) + Cmd(WILL, 25) + Cmd(DO, 25),
         Cmd(DO, 25) + Cmd(WILL, 25)},
        {"NAWS offered by the host", kFamilyVt220, 0, "", Cmd(WILL, 31) + Cmd(WONT, 31),
         Cmd(DONT, 31) + Cmd(DONT, 31)},
        {"NAWS DONT", kFamilyVt220, 0, "", Cmd(DONT, 31), Cmd(WONT, 31)},
        {"NEW-ENVIRON for a character family", kFamilyVt220, 0, "DEV1", Cmd(DO, 39),
         Cmd(WONT, 39)},
        {"NEW-ENVIRON for 5250 with a device", kFamily5250, 0, "DEV1", Cmd(DO, 39),
         Cmd(WILL, 39)},
        {"NEW-ENVIRON for 5250 without a device", kFamily5250, 0, "", Cmd(DO, 39),
         Cmd(WONT, 39)},
        {"NEW-ENVIRON offered by the host", kFamily5250, 0, "DEV1", Cmd(WILL, 39),
         Cmd(DONT, 39)},
        {"TN3270E for a character family", kFamilyVt220, 0, "", Cmd(DO, 40) + Cmd(WILL, 40),
         Cmd(WONT, 40) + Cmd(DONT, 40)},
        {"TN3270E for 5250", kFamily5250, 0, "", Cmd(DO, 40), Cmd(WONT, 40)},
        {"TN3270E for 3279", kFamily3279, 0, "", Cmd(DO, 40), Cmd(WILL, 40)},
        {"TN3270E offered by the host", kFamily3279, 0, "", Cmd(WILL, 40), Cmd(DO, 40)},
        {"TN3270E disabled", kFamily3279, termopt::TermoraEDisabled, "", Cmd(DO, 40),
         Cmd(WONT, 40)},
        {"STARTTLS not chosen", kFamilyVt220, 0, "", Cmd(DO, 46) + Cmd(WILL, 46),
         Cmd(WONT, 46) + Cmd(DONT, 46)},
        {"SB STARTTLS not chosen", kFamilyVt220, 0, "", Sb(46, B({1})), Cmd(DONT, 46)},
        {"SB FLOW-CONTROL has no answer", kFamilyVt220, 0, "", Sb(33, B({1})), {}},
        {"SB of another option is ignored", kFamilyVt220, 0, "", Sb(99, B({1, 2})), {}},
        {"SB TERMINAL-TYPE IS is ignored", kFamilyVt220, 0, "", Sb(24, B({0}) + "X"), {}},
        {"other commands are ignored", kFamilyVt220, 0, "",
         B({IAC, NOP, IAC, GA, IAC, SE, IAC, 242, IAC, 244}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options and LU name are written before Make so that the new session starts with
        // them. A new session per case also means that no option agreed in one case is still
        // agreed in the next.
        bed.profile->TerminalOptions = c.terminalOptions;
        bed.profile->LUname = QString::fromLatin1(c.lu);
        auto session = Make(c.family);
        EXPECT_EQ(Hex(Exchange(*session, c.in)), Hex(c.out));
    }
}

// A UTF-8 VT session asks for BINARY on its side, so that the host's terminal keeps the eighth bit
// of what is typed; the host's own data stays NVT text.
TEST_F(Telnet, AUtf8CharacterSessionOffersBinaryForItsSide)
{
    // 65001 is the Windows code page number for UTF-8. With it the same VT220 family, which
    // otherwise refuses BINARY, offers it for its own direction.
    bed.profile->ANSICodePage = 65001;
    auto session = Make(kFamilyVt220);
    // The offer does not go out by itself: it is placed in front of the answer to the first
    // command from the host. The two directions are separate, so the later WILL 0 from the host is
    // still declined with DONT 0.
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 24))), Hex(Cmd(WILL, 0) + Cmd(WILL, 24)));
    // The host's agreement is not answered again; its offer is declined.
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 0) + Cmd(WILL, 0))), Hex(Cmd(DONT, 0)));
    // After the host withdraws BINARY the session confirms with WONT, and a new DO is then a
    // change of state again and is answered with WILL. So an earlier offer doesn't silence later
    // answers.
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DONT, 0) + Cmd(DO, 0))), Hex(Cmd(WONT, 0) + Cmd(WILL, 0)));

    // A host that asks first gets one answer and no offer.
    auto asked = Make(kFamilyVt220);
    EXPECT_EQ(Hex(Exchange(*asked, Cmd(DO, 0) + Cmd(DO, 24))), Hex(Cmd(WILL, 0) + Cmd(WILL, 24)));
}

TEST_F(Telnet, Tn3270EStateFollowsTheOption)
{
    auto session = Make(kFamily3279);
    // The option can be agreed from either side: DO is answered with WILL and WILL with DO, and
    // both lead to State3270EAgreed. A withdrawal from either side confirms and returns to
    // State3270EOff, from which it can be agreed again.
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 40))), Hex(Cmd(WILL, 40)));
    EXPECT_EQ(session->Get3270EState(), State3270EAgreed);
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DONT, 40))), Hex(Cmd(WONT, 40)));
    EXPECT_EQ(session->Get3270EState(), State3270EOff);

    Exchange(*session, Cmd(WILL, 40));
    EXPECT_EQ(session->Get3270EState(), State3270EAgreed);
    EXPECT_EQ(Hex(Exchange(*session, Cmd(WONT, 40))), Hex(Cmd(DONT, 40)));
    EXPECT_EQ(session->Get3270EState(), State3270EOff);
}

TEST_F(Telnet, StartTlsIsOfferedWithAContextWhenChosen)
{
    struct Case {
        std::uint32_t sslOptions;
        bool context;
        QByteArray out;
    };
    // Both conditions are needed: the profile has to choose STARTTLS and a TLS context has to
    // exist. Just then is DO 46 accepted, and the subnegotiation with body 1, which announces that
    // TLS follows, goes out in the same answer. The other two cases each lack one condition and
    // get WONT.
    const Case cases[] = {
        {sslopt::StartTls, true, Cmd(WILL, 46) + Sb(46, B({1}))},
        {0, true, Cmd(WONT, 46)},
        {sslopt::StartTls, false, Cmd(WONT, 46)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sslOptions << " " << c.context);
        bed.profile->SSLOptions = c.sslOptions;
        auto session = Make(kFamilyVt220);
        if (c.context)
            session->SetTlsContext(SSL_CTX_new(TLS_client_method()));
        const QByteArray out = Exchange(*session, Cmd(DO, 46));
        EXPECT_EQ(Hex(out), Hex(c.out));
    }
}

TEST_F(Telnet, AFailedStartTlsHandshakeEndsTheSession)
{
    bed.profile->SSLOptions = sslopt::StartTls | sslopt::TlsV1_2;
    auto session = Make(kFamilyVt220);
    session->SetTlsContext(SSL_CTX_new(TLS_client_method()));
    // No real socket behind the session: the handshake fails at once.
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    // The host's subnegotiation alone starts the handshake here, without a DO 46 before it. The
    // failure has to leave the session idle, marked for closing, and the user told exactly once.
    Exchange(*session, Sb(46, B({1})));
    EXPECT_EQ(session->State(), SocketStateIdle);
    EXPECT_TRUE(session->IsMarkedForClosing());
    EXPECT_EQ(boxes.requests().size(), 1u);
}

TEST_F(Telnet, StartTlsChosenButNotOfferedEndsTheSession)
{
    struct Case {
        const char* name;
        TerminalFamily family;
        QByteArray in;
        bool ended;
    };
    // The command after the text is part of the check: if the session read on after the first
    // clear byte, DO 99 would produce a WONT 99 and the expected empty output would not hold.
    const QByteArray data = QByteArray("login: ") + Cmd(DO, 99);
    // With STARTTLS chosen, negotiation may go on in the clear, but the first data ends the
    // session. A doubled 0xFF counts as data, and so does reaching record mode, because 3270
    // records would follow. In "negotiation before data" the WILL 24 that was due is not sent
    // either: answers wait in the output buffer and are discarded when the session ends.
    const Case cases[] = {
        {"data in the clear", kFamilyVt220, data, true},
        {"a doubled 0xFF is data", kFamilyVt220, B({IAC, IAC}), true},
        {"negotiation before data", kFamilyVt220, Cmd(DO, 24) + data, true},
        {"record mode ends the negotiation", kFamily3279,
         Cmd(WILL, 0) + Cmd(WILL, 25) + Cmd(DO, 99), true},
        {"the host refuses STARTTLS", kFamilyVt220, Cmd(DO, 46) + Cmd(DONT, 46) + data, true},
        {"negotiation alone goes on", kFamilyVt220, Cmd(DO, 24) + kTypeSend + Cmd(DO, 46), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bed.profile->SSLOptions = sslopt::StartTls | sslopt::TlsV1_2;
        auto session = Make(c.family, 24, 80, QStringLiteral("VT220"));
        session->SetTlsContext(SSL_CTX_new(TLS_client_method()));
        session->CaptureStream();
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        const QByteArray out = Exchange(*session, c.in);
        EXPECT_TRUE(session->calls.isEmpty());
        EXPECT_EQ(session->IsMarkedForClosing(), c.ended);
        if (!c.ended) {
            EXPECT_EQ(Hex(out), Hex(Cmd(WILL, 24) + TypeIs("VT220") + Cmd(WILL, 46)
                                    + Sb(46, B({1}))));
            EXPECT_TRUE(boxes.requests().empty());
            continue;
        }
        // Nothing is answered on a connection that is to be secured and is not.
        EXPECT_TRUE(out.isEmpty()) << Hex(out);
        EXPECT_NE(session->State(), SocketStateConnected);
        // A 3279 session starts in NVT and would change to its own family on BINARY plus
        // END-OF-RECORD. Finding NVT here shows that the session ended before that switch; a
        // character family has no switch to make.
        EXPECT_EQ(session->CurrentFamily(), c.family == kFamily3279 ? kFamilyNvt : c.family);
        const QString message = QStringLiteral(
            "Host 127.0.0.1 port 23 did not offer TLS (STARTTLS). The connection is closed.");
        EXPECT_EQ(session->StatusMessage(), message);
        // An ASSERT, since the next line indexes the first request and must not run on an empty
        // list.
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, message);
    }
}

TEST_F(Telnet, StartTlsWaitsForTheCommandProxyLogin)
{
    bed.profile->SSLOptions = sslopt::StartTls | sslopt::TlsV1_2;
    auto session = Make(kFamilyVt220);
    session->SetTlsContext(SSL_CTX_new(TLS_client_method()));
    session->CaptureStream();
    // Has to come after Make, which puts the session in the connected state; this call replaces
    // that state with the proxy login.
    session->AwaitProxyLogin();
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    // The jump host's prompt is in the clear by nature.
    session->Receive("jump$ ");
    // The prompt reaches the stream handler and doesn't end the session, although it is clear data
    // with STARTTLS chosen. After it the login phase is over, so the next chunk is judged by the
    // rule for the host.
    EXPECT_FALSE(session->IsMarkedForClosing());
    EXPECT_EQ(session->calls.join(), QByteArray("jump$ "));
    // Then the host's turn: without STARTTLS its data ends the session.
    session->Receive("login: ");
    EXPECT_TRUE(session->IsMarkedForClosing());
    EXPECT_EQ(boxes.requests().size(), 1u);
}

// ---- TERMINAL-TYPE ----

TEST_F(Telnet, TerminalTypeAnswer)
{
    struct Case {
        TerminalFamily family;
        QString type;
        QString lu;
        QByteArray sent;
    };
    // The LU is added after "@" for the 3270 families but not for 5250, which names its device
    // through NEW-ENVIRON, nor for VT220. IBM-DYNAMIC, in either letter case, is sent as
    // IBM-3278-5-E. From a list such as "vt220;DEC-VT220" the first request takes the first entry
    // alone.
    const Case cases[] = {
        {kFamily3278, QStringLiteral("IBM-3278-2-E"), QString(), "IBM-3278-2-E"},
        {kFamily3278, QStringLiteral("IBM-3278-2-E"), QStringLiteral("LU1"), "IBM-3278-2-E@LU1"},
        {kFamily3279, QStringLiteral("IBM-DYNAMIC"), QString(), "IBM-3278-5-E"},
        {kFamily3279, QStringLiteral("ibm-dynamic"), QStringLiteral("LU9"), "IBM-3278-5-E@LU9"},
        {kFamily5250, QStringLiteral("IBM-3179-2"), QStringLiteral("DEV1"), "IBM-3179-2"},
        {kFamilyVt220, QStringLiteral("vt220;DEC-VT220"), QStringLiteral("LU1"), "vt220"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " " + c.lu.toStdString());
        bed.profile->LUname = c.lu;
        auto session = Make(c.family, 24, 80, c.type);
        EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 24) + kTypeSend)),
                  Hex(Cmd(WILL, 24) + TypeIs(c.sent)));
    }
}

TEST_F(Telnet, RepeatedSendTakesTheNextLuThenTheNextType)
{
    bed.profile->LUname = QStringLiteral("LU1;LU2");
    auto session = Make(kFamily3278, 24, 80, QStringLiteral("IBM-3278-2-E"));
    // A further SEND is taken as a rejection of the last name. With two LUs each type therefore
    // lasts three requests: LU1, LU2, then the bare type. The second and third types are not in
    // the profile's type here; they are the fallbacks that belong to the family.
    const QByteArray expected[] = {
        "IBM-3278-2-E@LU1",
        "IBM-3278-2-E@LU2",
        // The LUs ran out: the type alone, and the LU list starts again.
        "IBM-3278-2-E",
        "IBM-3279-2-E@LU1",
        "IBM-3279-2-E@LU2",
        "IBM-3279-2-E",
        "IBM-3278-2@LU1",
    };
    for (const QByteArray& name : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Hex(Exchange(*session, kTypeSend)), Hex(TypeIs(name)));
    }
    // The seventh answer used LU1 with the third type, so of the restarted LU list just LU2 is
    // left.
    EXPECT_EQ(session->Telnet().RemainingLuNames(), QStringLiteral("LU2"));
}

TEST_F(Telnet, RejectedTypeWithoutLuTakesTheFallbackTypes)
{
    auto session = Make(kFamily3278, 24, 80, QStringLiteral("IBM-3278-2-E"));
    // The list holds what is still to be tried. The configured type is already taken out as the
    // current one, so just the two fallbacks remain. After three answers the list is empty.
    EXPECT_EQ(session->Telnet().RemainingTerminalTypes(), QStringLiteral("IBM-3279-2-E;IBM-3278-2"));
    for (const QByteArray name : {"IBM-3278-2-E", "IBM-3279-2-E", "IBM-3278-2"})
        EXPECT_EQ(Hex(Exchange(*session, kTypeSend)), Hex(TypeIs(name)));
    EXPECT_TRUE(session->Telnet().RemainingTerminalTypes().isEmpty());

    // The scripted box is set up just before the fourth request, the first one with nothing left
    // to offer. Answering No sends nothing to the host, and the question appears once.
    testsupport::ScriptedMessageBoxes boxes{platform::IDNO};
    EXPECT_TRUE(Exchange(*session, kTypeSend).isEmpty());
    EXPECT_EQ(boxes.requests().size(), 1u);
}

TEST_F(Telnet, AllTypesRejectedAsksWhetherToGoOnInNvt)
{
    for (const int answer : {platform::IDYES, platform::IDNO}) {
        SCOPED_TRACE(answer);
        // IBM-3278-2 has no fallback behind it in this family's list, so the second SEND already
        // finds nothing more to offer and brings up the question.
        auto session = Make(kFamily3278, 24, 80, QStringLiteral("IBM-3278-2"));
        session->Show(&bed.view, true);
        // Record mode is entered first, so that a Yes has something to leave: the family must go
        // from 3278 back to NVT.
        Exchange(*session, Cmd(WILL, 0) + Cmd(WILL, 25));
        ASSERT_EQ(session->CurrentFamily(), kFamily3278);
        EXPECT_EQ(Hex(Exchange(*session, kTypeSend)), Hex(TypeIs("IBM-3278-2")));

        testsupport::ScriptedMessageBoxes boxes{answer};
        const QByteArray out = Exchange(*session, kTypeSend);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text,
                  QStringLiteral(
                      "The host rejected terminal type IBM-3278-2. Continue in NVT mode?"));
        // The style value also carries bits for the icon and default button; the mask keeps the
        // bits for the set of buttons, which is what is compared.
        EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);

        if (answer == platform::IDYES) {
            // On Yes the last name is sent once more. In Telnet, the same terminal type given
            // twice in a row marks the end of the client's list. Just after that does the session
            // change its type to NVT.
            EXPECT_EQ(Hex(out), Hex(TypeIs("IBM-3278-2")));
            EXPECT_EQ(session->CurrentFamily(), kFamilyNvt);
            EXPECT_EQ(session->Telnet().TerminalType(), QStringLiteral("NVT"));
            EXPECT_FALSE(session->IsMarkedForClosing());
            // The next request counts as a first one again.
            EXPECT_EQ(Hex(Exchange(*session, kTypeSend)), Hex(TypeIs("NVT")));
        } else {
            EXPECT_TRUE(out.isEmpty());
            EXPECT_TRUE(session->IsMarkedForClosing());
            EXPECT_NE(session->State(), SocketStateConnected);
        }
    }
}

TEST_F(Telnet, ClosingAfterARejectedTypeReadsNoMoreOfTheChunk)
{
    auto session = Make(kFamilyVt220, 24, 80, QStringLiteral("VT220"));
    session->CaptureStream();
    // Uses up the single type the session has, so that the first SEND of the next chunk leads
    // straight to the question.
    EXPECT_EQ(Hex(Exchange(*session, kTypeSend)), Hex(TypeIs("VT220")));

    // The host asks again and again in one chunk; the user closes at the first question.
    testsupport::ScriptedMessageBoxes boxes{platform::IDNO};
    EXPECT_TRUE(Exchange(*session, kTypeSend + kTypeSend + "text" + Cmd(DO, 99)).isEmpty());
    EXPECT_EQ(boxes.requests().size(), 1u);
    // One answer is scripted. If the second SEND in the chunk were still read, it would ask again
    // and be counted as unscripted. The following text and DO 99 likewise have to leave no trace
    // in calls or in the output.
    EXPECT_EQ(boxes.unscriptedCount(), 0u);
    EXPECT_TRUE(session->IsMarkedForClosing());
    EXPECT_TRUE(session->calls.isEmpty());
}

// ---- Record mode ----

TEST_F(Telnet, BinaryAndEndOfRecordSwitchRecordMode)
{
    struct Case {
        const char* name;
        TerminalFamily family;
        QByteArray in;
        QByteArray out;
        TerminalFamily current;
    };
    // Record mode needs the host's own WILL for both BINARY and END-OF-RECORD, in either order; DO
    // for both directs the session's side and is not enough. After the switch, WONT for either
    // option returns to NVT, and so does DONT for END-OF-RECORD. Character families agree to
    // END-OF-RECORD but refuse BINARY, so they keep their family.
    const Case cases[] = {
        {"BINARY alone", kFamily3279, Cmd(WILL, 0), Cmd(DO, 0), kFamilyNvt},
        {"host WILL BINARY and EOR", kFamily3279, Cmd(WILL, 0) + Cmd(WILL, 25),
         Cmd(DO, 0) + Cmd(DO, 25), kFamily3279},
        {"EOR first", kFamily3278, Cmd(WILL, 25) + Cmd(WILL, 0), Cmd(DO, 25) + Cmd(DO, 0),
         kFamily3278},
        {"host DO only", kFamily3279, Cmd(DO, 0) + Cmd(DO, 25), Cmd(WILL, 0) + Cmd(WILL, 25),
         kFamilyNvt},
        {"both ways", kFamily3279, Cmd(DO, 0) + Cmd(DO, 25) + Cmd(WILL, 0) + Cmd(WILL, 25),
         Cmd(WILL, 0) + Cmd(WILL, 25) + Cmd(DO, 0) + Cmd(DO, 25), kFamily3279},
        {"WONT EOR leaves record mode", kFamily3279,
         Cmd(WILL, 0) + Cmd(WILL, 25) + Cmd(WONT, 25), Cmd(DO, 0) + Cmd(DO, 25) + Cmd(DONT, 25),
         kFamilyNvt},
        {"WONT BINARY leaves record mode", kFamily3279,
         Cmd(WILL, 0) + Cmd(WILL, 25) + Cmd(WONT, 0), Cmd(DO, 0) + Cmd(DO, 25) + Cmd(DONT, 0),
         kFamilyNvt},
        {"DONT EOR leaves record mode", kFamily3279,
         Cmd(DO, 25) + Cmd(WILL, 0) + Cmd(WILL, 25) + Cmd(DONT, 25),
         Cmd(WILL, 25) + Cmd(DO, 0) + Cmd(DO, 25) + Cmd(WONT, 25), kFamilyNvt},
        {"back into record mode", kFamily3279,
         Cmd(WILL, 0) + Cmd(WILL, 25) + Cmd(WONT, 25) + Cmd(WILL, 25),
         Cmd(DO, 0) + Cmd(DO, 25) + Cmd(DONT, 25) + Cmd(DO, 25), kFamily3279},
        {"5250", kFamily5250, Cmd(WILL, 0) + Cmd(WILL, 25), Cmd(DO, 0) + Cmd(DO, 25),
         kFamily5250},
        {"5250 printer", kFamily5250Printer, Cmd(WILL, 0) + Cmd(WILL, 25),
         Cmd(DO, 0) + Cmd(DO, 25), kFamily5250Printer},
        {"a character family stays", kFamilyVt220, Cmd(WILL, 0) + Cmd(WILL, 25),
         Cmd(DONT, 0) + Cmd(DO, 25), kFamilyVt220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = Make(c.family);
        EXPECT_EQ(Hex(Exchange(*session, c.in)), Hex(c.out));
        EXPECT_EQ(session->CurrentFamily(), c.current);
    }
}

TEST_F(Telnet, LeavingRecordModeUpdatesTheView)
{
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        // Declared before the session so that it is destroyed after it, as the session keeps a
        // plain pointer to this view. A new view per pass also starts the counters fresh.
        sessiontest::FakeSessionView view;
        auto session = Make(kFamily3279);
        session->Show(&view, shown);
        Exchange(*session, Cmd(WILL, 0) + Cmd(WILL, 25));
        ASSERT_EQ(session->CurrentFamily(), kFamily3279);
        // Entering record mode lays the 3270 screen out; only what leaving it does counts here.
        view.scrollBarUpdates = 0;
        view.layouts = 0;
        Exchange(*session, Cmd(WONT, 0));
        EXPECT_EQ(session->CurrentFamily(), kFamilyNvt);
        // The new personality's reset updates the view as well.
        const int scrollBarUpdates = view.scrollBarUpdates;
        // The scroll bars are updated whether the view is shown or not, while a layout happens for
        // a shown view alone. A lower bound is used because the reset of the new personality adds
        // updates of its own.
        EXPECT_GE(scrollBarUpdates, 1);
        if (shown)
            EXPECT_GE(view.layouts, 1);
        else
            EXPECT_EQ(view.layouts, 0);
        // Already NVT: nothing more happens.
        Exchange(*session, Cmd(WONT, 25));
        EXPECT_EQ(view.scrollBarUpdates, scrollBarUpdates);
    }
}

TEST_F(Telnet, RecordsArriveWholeAtEndOfRecord)
{
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> records;
    };
    // The record handler gets the data after Telnet has been taken out: IAC IAC becomes one 0xFF,
    // and commands such as NOP vanish without splitting the record. An invalid command is
    // different: IAC 0x41 stays in the record as FF 41, whereas a character family gets just the
    // 0x41. A chunk may end between IAC and EOR or between two IACs; the state is carried over to
    // the next chunk.
    const Case cases[] = {
        {"plain record", {B({0xF5, 0xC2, 0x11, IAC, EOR})}, {B({0xF5, 0xC2, 0x11})}},
        {"doubled 0xFF is one byte", {B({0x01, IAC, IAC, 0x02, IAC, EOR})},
         {B({0x01, 0xFF, 0x02})}},
        {"two records in one chunk", {B({0x01, IAC, EOR, 0x02, 0x03, IAC, EOR})},
         {B({0x01}), B({0x02, 0x03})}},
        {"record over three chunks", {B({0x01, 0x02}), B({0x03, IAC}), B({EOR})},
         {B({0x01, 0x02, 0x03})}},
        {"doubled 0xFF split", {B({0x01, IAC}), B({IAC, 0x02, IAC, EOR})},
         {B({0x01, 0xFF, 0x02})}},
        {"NOP inside a record", {B({0x07, IAC, NOP, 0x08, IAC, EOR})}, {B({0x07, 0x08})}},
        {"invalid command passed as data", {B({0x05, IAC, 0x41, 0x06, IAC, EOR})},
         {B({0x05, 0xFF, 0x41, 0x06})}},
        {"empty record", {B({IAC, EOR})}, {QByteArray()}},
        {"no EOR yet", {B({0x01, 0x02})}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = Make(kFamily3278);
        Exchange(*session, Cmd(WILL, 0) + Cmd(WILL, 25));
        ASSERT_EQ(session->CurrentFamily(), kFamily3278);
        // Set after the switch to the 3278 family has been confirmed, so that the hook replaces
        // the handler that will be given the records.
        session->CaptureRecords();
        for (const QByteArray& chunk : c.chunks)
            session->Receive(chunk);
        ASSERT_EQ(session->records.size(), c.records.size());
        for (qsizetype i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(Hex(session->records[i]), Hex(c.records[i]));
    }
}

TEST_F(Telnet, LargeRecordGrowsTheRecordBuffer)
{
    auto session = Make(kFamily3278);
    Exchange(*session, Cmd(WILL, 0) + Cmd(WILL, 25));
    session->CaptureRecords();
    QByteArray data;
    // The remainder by 255 gives the values 0 to 254, so no byte is 0xFF. The data can be sent
    // without doubling and compared directly with the record.
    for (int i = 0; i < 5000; ++i)
        data.append(char(i % 255));
    // Received as many small chunks, then closed.
    for (qsizetype at = 0; at < data.size(); at += 7)
        session->Receive(data.mid(at, 7));
    session->Receive(B({IAC, EOR}));
    ASSERT_EQ(session->records.size(), 1);
    EXPECT_EQ(session->records[0], data);
}

TEST_F(Telnet, TheRecordBufferGrowsGeometrically)
{
    auto session = Make(kFamily5250);
    Exchange(*session, Cmd(WILL, 0) + Cmd(WILL, 25));
    session->CaptureRecords();
    // Half a megabyte in small chunks: each growth copies the record, so they must be few.
    const QByteArray chunk(100, 'r');
    int growths = 0;
    int capacity = session->Telnet().RecordCapacity();
    for (int i = 0; i < 5000; ++i) {
        session->Receive(chunk);
        // Watching the capacity from outside counts the growths. If a buffer doubled even from one
        // byte, it would pass 500000 after 19 steps (524288), so 20 is enough for doubling, while
        // growth by a fixed small step would need far more.
        if (session->Telnet().RecordCapacity() != capacity) {
            capacity = session->Telnet().RecordCapacity();
            ++growths;
        }
    }
    EXPECT_EQ(session->Telnet().RecordLength(), 500000);
    EXPECT_LE(growths, 20);
    // Doubling may leave at most about as much free room as there is data, so the capacity has to
    // stay within twice the record length.
    EXPECT_LE(capacity, 2 * 500000);
}

TEST_F(Telnet, ARecordOverTheLimitIsDroppedAndTraced)
{
    const QString traceFile = bed.sandbox.root() + QStringLiteral("/record-trace.txt");
    // Open() returns 0 on success. The test asserts it, because the check on the trace text at the
    // end would otherwise fail for a reason that has nothing to do with records.
    ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
    constexpr int limit = TelnetProtocol::kRecordLimit;
    ASSERT_EQ(limit, 1 << 20);
    auto session = Make(kFamily3278);
    Exchange(*session, Cmd(WILL, 0) + Cmd(WILL, 25));
    session->CaptureRecords();
    // Trace only what the record limit writes, not the megabytes of data.
    bed.frame.trace.Pause();

    // The block is 65536 bytes, and 16 of them make exactly 1048576, the limit. No byte is 0xFF,
    // so the number sent equals the number stored.
    const QByteArray block(64 * 1024, 'a');
    // Exactly at the limit: taken.
    for (int sent = 0; sent < limit; sent += int(block.size()))
        session->Receive(block);
    session->Receive(B({IAC, EOR}));
    ASSERT_EQ(session->records.size(), 1);
    EXPECT_EQ(session->records[0].size(), limit);
    session->records.clear();

    // One byte over (a doubled 0xFF counts once): dropped up to its IAC EOR, the next record
    // arrives as sent.
    for (int sent = 0; sent < limit; sent += int(block.size()))
        session->Receive(block);
    bed.frame.trace.Resume();
    // The trace runs just for this chunk, because the overflow happens here: the buffer is full to
    // the limit and the doubled 0xFF adds one byte. The message is written at that moment and not
    // at the end of the record.
    session->Receive(B({IAC, IAC}));
    bed.frame.trace.Pause();
    // Four more blocks arrive while the record is being dropped. The capacity must then be below
    // the limit, which shows that the large buffer was given up and that skipped data isn't
    // stored.
    for (int i = 0; i < 4; ++i)
        session->Receive(block);
    EXPECT_LT(session->Telnet().RecordCapacity(), limit);
    // The first IAC EOR ends the dropped record without a call of the handler. The byte 0x07 after
    // it starts a normal record, so exactly one record is expected.
    session->Receive(B({IAC, EOR, 0x07, IAC, EOR}));
    bed.frame.trace.Stop();
    ASSERT_EQ(session->records.size(), 1);
    EXPECT_EQ(Hex(session->records[0]), Hex(B({0x07})));
    const QStringList records = TraceRecords(traceFile);
    EXPECT_TRUE(records.contains(QStringLiteral("Record over 1048576 bytes dropped.")))
        << records.join(u'\n').toStdString();
}

TEST_F(Telnet, CharacterFamiliesGetTheStreamBetweenCommands)
{
    auto session = Make(kFamilyVt220);
    session->CaptureStream();
    const QByteArray in = QByteArray("ab") + Cmd(DO, 24) + "cd" + B({IAC, IAC}) + "e"
        + B({IAC, 0x41}) + "f";
    EXPECT_EQ(Hex(Exchange(*session, in)), Hex(Cmd(WILL, 24)));
    // The handler is called once per run of text, and commands split the runs. The doubled 0xFF
    // arrives as its own call with both bytes, so the handler has to reduce it itself. Of the
    // invalid command IAC 0x41 just the "A" arrives.
    const QList<QByteArray> expected = {"ab", "cd", B({IAC, IAC}), "e", "A", "f"};
    ASSERT_EQ(session->calls.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Hex(session->calls[i]), Hex(expected[i]));
    // The counter covers raw bytes, including commands: 2 + 3 + 2 + 2 + 1 + 2 + 1 = 13, more than
    // the handler was given.
    EXPECT_EQ(session->BytesReceived(), std::uint64_t(in.size()));
}

TEST_F(Telnet, AnswersLeaveBeforeTheDataThatFollowsAndTogetherAtTheEnd)
{
    auto session = Make(kFamilyVt220);
    session->CaptureStream();
    session->echo = true;
    // The WILL for terminal type has to go out before "a" is handled, as otherwise the echo "!"
    // would overtake the answer to an earlier command. The last two commands have no data after
    // them, so their answers share one transmission.
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 24) + "a" + Cmd(DO, 3) + Cmd(WILL, 1))),
              Hex(Cmd(WILL, 24) + "!" + Cmd(WILL, 3) + Cmd(DO, 1)));
    ASSERT_EQ(session->pieces.size(), 3u);
    EXPECT_EQ(Hex(session->pieces[0]), Hex(Cmd(WILL, 24)));
    EXPECT_EQ(Hex(session->pieces[1]), Hex("!"));
    EXPECT_EQ(Hex(session->pieces[2]), Hex(Cmd(WILL, 3) + Cmd(DO, 1)));
    // The total is 3 bytes for the first answer, 1 for the echo and 6 for the two joined answers.
    EXPECT_EQ(session->BytesSent(), 10u);
}

// ---- Collecting IAC sequences ----

TEST_F(Telnet, SequencesSplitAcrossChunksGiveTheSameAnswers)
{
    // A 5250 session accepts NEW-ENVIRON just when it has a device name, so without this the
    // script's DO 39 would be refused and the SEND after it would test nothing.
    bed.profile->LUname = QStringLiteral("DEV1");
    const QByteArray script = Cmd(DO, 24) + kTypeSend + Cmd(DO, 39)
        + EnvironSend(B({3}) + "DEVNAME") + Cmd(WILL, 3) + Cmd(DO, 31);
    auto whole = Make(kFamily5250);
    const QByteArray expected = Exchange(*whole, script);
    // The answer to the unsplit script is first checked against known bytes. Without that, the
    // loop would merely show that split and whole input agree, even if both were wrong.
    ASSERT_EQ(Hex(expected), Hex(Cmd(WILL, 24) + TypeIs("IBM-3179-2") + Cmd(WILL, 39)
                                 + EnvironIs(UserVar("DEVNAME", "DEV1")) + Cmd(DO, 3)
                                 + Cmd(WILL, 31) + Sb(31, B({0, 80, 0, 24}))));
    // Split points run from 1 to size - 1, so both parts hold at least one byte and a cut falls
    // within every command, name and closing IAC SE. The total sent is compared, not the pieces,
    // since two chunks may group their answers differently.
    for (qsizetype split = 1; split < script.size(); ++split) {
        SCOPED_TRACE(split);
        auto session = Make(kFamily5250);
        session->Receive(script.left(split));
        session->Receive(script.mid(split));
        EXPECT_EQ(Hex(session->TakeSent()), Hex(expected));
    }
}

TEST_F(Telnet, SubnegotiationLengthLimit)
{
    struct Case {
        const char* name;
        QByteArray body;  // after IAC SB TERMINAL-TYPE, up to the closing IAC SE
        bool answered;    // the TERMINAL-TYPE SEND is answered (it stayed within 63 bytes)
    };
    // IAC SB option + body + IAC SE is 5 + body bytes.
    const Case cases[] = {
        {"no parameters: nothing to answer", QByteArray(), false},
        {"short", B({1}), true},
        {"63 bytes", B({1}) + QByteArray(57, 'x'), true},
        {"64 bytes, ended at the limit", B({1}) + QByteArray(58, 'x'), false},
        {"its IAC SE split by the limit", B({1}) + QByteArray(59, 'x'), false},
        {"far over the limit", B({1}) + QByteArray(70, 'x'), false},
        {"a doubled 0xFF at the limit", B({1}) + QByteArray(58, 'x') + B({IAC, IAC}) + "z",
         false},
        {"IAC IAC SE past the limit is not the end",
         B({1}) + QByteArray(70, 'x') + B({IAC, IAC, SE}) + "tail", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What follows shows that reading resumes at the right place: DO 99 must be answered once
        // and "data" must arrive whole. If skipping ended early, the rest of the body would show
        // up in calls; if it ended late, the answer or the data would be missing.
        const QByteArray in = Sb(24, c.body) + Cmd(DO, 99) + "data";
        const QByteArray out =
            c.answered ? TypeIs("VT220") + Cmd(WONT, 99) : Cmd(WONT, 99);
        // Whole, and split at every byte: the skipping goes on across chunks.
        for (qsizetype split = 0; split < in.size(); ++split) {
            SCOPED_TRACE(split);
            auto session = Make(kFamilyVt220, 24, 80, QStringLiteral("VT220"));
            session->CaptureStream();
            session->Receive(in.left(split));
            session->Receive(in.mid(split));
            EXPECT_EQ(Hex(session->TakeSent()), Hex(out));
            // Nothing of an over-long sequence is taken for data.
            EXPECT_EQ(session->calls.join(), QByteArray("data"));
        }
    }
}

TEST_F(Telnet, OverLongSubnegotiationStaysOutOfTheRecordAndIsTraced)
{
    const QString traceFile = bed.sandbox.root() + QStringLiteral("/long-trace.txt");
    ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
    auto session = Make(kFamily3278);
    Exchange(*session, Cmd(WILL, 0) + Cmd(WILL, 25));
    session->CaptureRecords();
    // The dropped sequence is 85 bytes long: 80 of body and 5 of framing. It sits in the middle of
    // a record, so bytes 1 and 2 must be kept while it is skipped and 3 must be added to the same
    // record.
    session->Receive(B({0x01, 0x02}) + Sb(99, QByteArray(80, 'x')) + B({0x03, IAC, EOR}));
    bed.frame.trace.Stop();
    ASSERT_EQ(session->records.size(), 1);
    EXPECT_EQ(Hex(session->records[0]), Hex(B({0x01, 0x02, 0x03})));
    EXPECT_TRUE(TraceRecords(traceFile).contains(
        QStringLiteral("Telnet command sequence over 63 bytes dropped (option 99).")));
}

TEST_F(Telnet, DoubledFFBeforeSeDoesNotEndTheSubnegotiation)
{
    auto session = Make(kFamilyVt220);
    session->CaptureStream();
    // IAC IAC SE inside the body: the SE after a doubled 0xFF is data of the SB.
    const QByteArray in = B({IAC, SB, 99, 1, IAC, IAC, SE, 2, IAC, SE}) + Cmd(DO, 98);
    EXPECT_EQ(Hex(Exchange(*session, in)), Hex(Cmd(WONT, 98)));
    EXPECT_TRUE(session->calls.isEmpty());
}

// ---- TN3270E ----

class Tn3270E : public Telnet
{
protected:
    // DO TN3270E, SEND DEVICE-TYPE and DEVICE-TYPE IS: the session has asked for its functions.
    std::unique_ptr<Capture> Negotiated(const QString& lu = QStringLiteral("LUA"))
    {
        // The host's reply below names LUA whatever lu is given, so a test can tell the granted
        // name from the requested list. The checks are EXPECT and not ASSERT because an ASSERT
        // needs a function that returns void.
        bed.profile->LUname = lu;
        auto session = Make(kFamily3279, 24, 80, QStringLiteral("IBM-3278-2-E"));
        Exchange(*session, Cmd(DO, 40) + kSendDeviceType);
        EXPECT_EQ(Hex(Exchange(*session, DeviceTypeIs("IBM-3278-2-E", "LUA"))),
                  Hex(kSessionFunctionsRequest));
        EXPECT_EQ(session->Get3270EState(), State3270ERequested);
        return session;
    }
};

TEST_F(Tn3270E, NegotiationToBoundWithBindImage)
{
    bed.profile->LUname = QStringLiteral("LUA");
    auto session = Make(kFamily3279, 24, 80, QStringLiteral("IBM-3278-2-E"));
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 40))), Hex(Cmd(WILL, 40)));
    EXPECT_EQ(session->Get3270EState(), State3270EAgreed);
    EXPECT_EQ(Hex(Exchange(*session, kSendDeviceType)),
              Hex(DeviceTypeRequest("IBM-3278-2-E", 1, "LUA")));
    EXPECT_EQ(Hex(Exchange(*session, DeviceTypeIs("IBM-3278-2-E", "LUA"))),
              Hex(kSessionFunctionsRequest));
    EXPECT_EQ(session->Telnet().DeviceName(), QStringLiteral("LUA"));
    EXPECT_EQ(session->Get3270EState(), State3270ERequested);
    // Being granted a device type is not enough to leave NVT. The family changes when the
    // functions are agreed, and then without any BINARY or END-OF-RECORD commands.
    EXPECT_EQ(session->CurrentFamily(), kFamilyNvt);

    EXPECT_TRUE(Exchange(*session, T3(B({3, 4, 0, 2, 4, 1, 3}))).isEmpty());
    // With BIND-IMAGE (code 0) among the functions, the host still has to send a bind, so the
    // session waits in the SSCP-LU state. Without it the session counts as bound at once. The mask
    // 0x1F is the bits 0 to 4 for the five codes.
    EXPECT_EQ(session->Get3270EState(), State3270ESscpLu);
    EXPECT_EQ(session->Functions3270E(), 0x1Fu);
    EXPECT_EQ(session->CurrentFamily(), kFamily3279);
}

TEST_F(Tn3270E, AResetStartsFromTheProfileNotTheLastConnection)
{
    auto session = Negotiated(QStringLiteral("LU1;LU2"));
    Exchange(*session, T3(B({3, 4, 0, 2, 4, 1, 3})));
    ASSERT_EQ(session->Telnet().DeviceName(), QStringLiteral("LUA"));
    ASSERT_EQ(session->Functions3270E(), 0x1Fu);
    // No WILL BINARY was received in this test, yet the flag is set: agreeing on TN3270E functions
    // counts as binary in its place. It is checked here so that its being clear after the reset
    // means something.
    ASSERT_TRUE(session->Telnet().HostWillBinary());

    // The family is returned to NVT first, then the negotiation state is cleared. Afterwards the
    // LU list is whole again, although LU1 had been taken from it, because it is read from the
    // profile anew.
    session->RevertToNvt();
    session->ResetNegotiation();
    EXPECT_TRUE(session->Telnet().DeviceName().isEmpty());
    EXPECT_EQ(session->Functions3270E(), 0u);
    EXPECT_EQ(session->Get3270EState(), State3270EOff);
    EXPECT_FALSE(session->Telnet().HostWillBinary());
    EXPECT_EQ(session->Telnet().RemainingLuNames(), QStringLiteral("LU1;LU2"));
    EXPECT_EQ(session->Telnet().TerminalType(), QStringLiteral("IBM-3278-2-E"));
}

TEST_F(Tn3270E, DeviceTypeRequestNamesTheLu)
{
    struct Case {
        TerminalFamily family;
        QString type;
        QString lu;
        std::uint32_t options;
        QByteArray out;
    };
    // Without an LU the request carries the type alone; with a list it names the first entry after
    // CONNECT. IBM-DYNAMIC goes out under its own name here, unlike in the TERMINAL-TYPE answer. A
    // printer with the associate option sends 0 in place of 1 before the name.
    const Case cases[] = {
        {kFamily3279, QStringLiteral("IBM-3278-2-E"), QString(), 0,
         DeviceTypeRequest("IBM-3278-2-E")},
        {kFamily3279, QStringLiteral("IBM-3278-2-E"), QStringLiteral("LU1;LU2"), 0,
         DeviceTypeRequest("IBM-3278-2-E", 1, "LU1")},
        {kFamily3279, QStringLiteral("IBM-DYNAMIC"), QString(), 0,
         DeviceTypeRequest("IBM-DYNAMIC")},
        {kFamily3287, QStringLiteral("IBM-3287-1"), QStringLiteral("DISPLU"),
         termopt::TermoraEAssociate,
         DeviceTypeRequest("IBM-3287-1", 0, "DISPLU")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " " + c.lu.toStdString());
        bed.profile->LUname = c.lu;
        bed.profile->TerminalOptions = c.options;
        auto session = Make(c.family, 24, 80, c.type);
        Exchange(*session, Cmd(DO, 40));
        EXPECT_EQ(Hex(Exchange(*session, kSendDeviceType)), Hex(c.out));
    }
}

TEST_F(Tn3270E, FunctionsRequestedByTheHost)
{
    struct Case {
        const char* name;
        QByteArray in;
        QByteArray out;
        State3270E state;
        std::uint32_t functions;
        TerminalFamily current;
    };
    // A request holding just known codes is accepted with the same list. Code 7 is unknown, so the
    // session sends its own request for the rest and keeps waiting in State3270ERequested. The
    // masks follow the codes: 0 and 2 give 1 + 4 = 0x05, and 2 alone gives 0x04. In the last case
    // the mask stays at the 0x1F the session had asked for.
    const Case cases[] = {
        {"code 7 dropped: counter-request", T3(B({3, 7, 0, 2, 7})), T3(B({3, 7, 0, 2})),
         State3270ERequested, 0x05, kFamilyNvt},
        {"accepted with BIND-IMAGE", T3(B({3, 7, 0, 2})), T3(B({3, 4, 0, 2})), State3270ESscpLu,
         0x05, kFamily3279},
        {"accepted without BIND-IMAGE", T3(B({3, 7, 2})), T3(B({3, 4, 2})), State3270EBound, 0x04,
         kFamily3279},
        {"none", T3(B({3, 7})), T3(B({3, 4})), State3270EBound, 0x00, kFamily3279},
        {"host accepts ours", T3(B({3, 4, 0, 2, 4, 1, 3})), {}, State3270ESscpLu, 0x1F,
         kFamily3279},
        {"anything else refuses", T3(B({2, 4})), Cmd(WONT, 40), State3270EOff, 0x1F, kFamilyNvt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = Negotiated();
        EXPECT_EQ(Hex(Exchange(*session, c.in)), Hex(c.out));
        EXPECT_EQ(session->Get3270EState(), c.state);
        EXPECT_EQ(session->Functions3270E(), c.functions);
        EXPECT_EQ(session->CurrentFamily(), c.current);
    }
}

TEST_F(Tn3270E, RejectedDeviceTypesCycleThroughLusAndTypesThenRefuse)
{
    bed.profile->LUname = QStringLiteral("LU1;LU2");
    auto session = Make(kFamily3278, 24, 80, QStringLiteral("IBM-3278-2-E"));
    Exchange(*session, Cmd(DO, 40));
    EXPECT_EQ(Hex(Exchange(*session, kSendDeviceType)),
              Hex(DeviceTypeRequest("IBM-3278-2-E", 1, "LU1")));
    // Two LUs and three types give six requests, the first of them already sent above. Here the
    // last LU is followed directly by the next type with the LU list restarted; the bare type
    // isn't tried in between, as it is with repeated TERMINAL-TYPE requests. The sixth rejection
    // ends with WONT and the option off.
    const QByteArray answers[] = {
        DeviceTypeRequest("IBM-3278-2-E", 1, "LU2"),
        DeviceTypeRequest("IBM-3279-2-E", 1, "LU1"),
        DeviceTypeRequest("IBM-3279-2-E", 1, "LU2"),
        DeviceTypeRequest("IBM-3278-2", 1, "LU1"),
        DeviceTypeRequest("IBM-3278-2", 1, "LU2"),
        Cmd(WONT, 40),
    };
    for (const QByteArray& answer : answers)
        EXPECT_EQ(Hex(Exchange(*session, kDeviceTypeReject)), Hex(answer));
    EXPECT_EQ(session->Get3270EState(), State3270EOff);
}

TEST_F(Tn3270E, RefusalsAndIgnoredMessages)
{
    {
        SCOPED_TRACE("SEND of something else");
        // Clears the name for this block; the blocks below set their own through Negotiated, which
        // writes the profile again.
        bed.profile->LUname.clear();
        auto session = Make(kFamily3279);
        Exchange(*session, Cmd(DO, 40));
        EXPECT_EQ(Hex(Exchange(*session, T3(B({8, 3})))), Hex(Cmd(WONT, 40)));
        EXPECT_EQ(session->Get3270EState(), State3270EOff);
        // Off: further TN3270E messages are ignored.
        EXPECT_TRUE(Exchange(*session, kSendDeviceType).isEmpty());
    }
    {
        SCOPED_TRACE("bound");
        auto session = Negotiated();
        Exchange(*session, T3(B({3, 4, 0, 2, 4, 1, 3})));
        ASSERT_EQ(session->Get3270EState(), State3270ESscpLu);
        // Once the functions are agreed, a second FUNCTIONS IS changes nothing, not even with a
        // different list. A new FUNCTIONS REQUEST is different: it is answered with WONT and turns
        // TN3270E off.
        EXPECT_TRUE(Exchange(*session, T3(B({3, 4, 0}))).isEmpty());
        EXPECT_EQ(session->Get3270EState(), State3270ESscpLu);
        EXPECT_EQ(Hex(Exchange(*session, T3(B({3, 7, 0})))), Hex(Cmd(WONT, 40)));
        EXPECT_EQ(session->Get3270EState(), State3270EOff);
    }
    {
        SCOPED_TRACE("host withdraws");
        auto session = Negotiated();
        EXPECT_EQ(Hex(Exchange(*session, Cmd(WONT, 40))), Hex(Cmd(DONT, 40)));
        EXPECT_EQ(session->Get3270EState(), State3270EOff);
    }
}

// ---- NAWS ----

TEST_F(Telnet, WindowSizeFromTheAlternateSize)
{
    struct Case {
        TerminalFamily family;
        int rows, columns;
        QByteArray size;
    };
    // The size is sent as columns and then rows, each as two bytes with the high one first: 80 and
    // 24 give 00 50 00 18. A byte of 0xFF has to be doubled inside the subnegotiation, so 255
    // columns give 00 FF FF, and 511 gives 01 FF FF. The receiver halves the pair, so the size
    // still counts as four bytes.
    const Case cases[] = {
        {kFamilyVt220, 24, 80, B({0x00, 0x50, 0x00, 0x18})},
        {kFamilyVt220, 24, 255, B({0x00, 0xFF, 0xFF, 0x00, 0x18})},
        {kFamilyVt220, 255, 80, B({0x00, 0x50, 0x00, 0xFF, 0xFF})},
        {kFamilyVt220, 24, 511, B({0x01, 0xFF, 0xFF, 0x00, 0x18})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns);
        // The session is built by hand instead of through Make, because the family is set up for
        // 24 by 80 and the profile's Rows and Columns are changed afterwards. The size sent must
        // follow those two fields.
        bed.SetFamily(c.family, 24, 80);
        bed.profile->Rows = std::uint16_t(c.rows);
        bed.profile->Columns = std::uint16_t(c.columns);
        auto session = bed.MakeSession<Capture>();
        session->PretendConnected();
        EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 31))),
                  Hex(Cmd(WILL, 31) + Sb(31, c.size)));
    }
    SCOPED_TRACE("3279 27x132");
    auto session = Make(kFamily3279, 27, 132);
    // Written as plain bytes, without the helpers or the named constants, so that a wrong value in
    // those would show up here. 132 is 0x84 and 27 is 0x1B.
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 31))),
              Hex(B({0xFF, 0xFB, 0x1F, 0xFF, 0xFA, 0x1F, 0x00, 0x84, 0x00, 0x1B, 0xFF, 0xF0})));
}

// ---- NEW-ENVIRON ----

TEST_F(Telnet, NewEnvironForThe5250PrinterAnswersEverything)
{
    bed.profile->LUname = QStringLiteral("PRT01");
    bed.profile->MsgqName = QStringLiteral("QSYSOPR");
    bed.profile->MsgqLib = QStringLiteral("QSYS");
    auto session = Make(kFamily5250Printer);
    EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 39))), Hex(Cmd(WILL, 39)));
    const QByteArray everything = EnvironIs(
        UserVar("DEVNAME", "PRT01") + UserVar("IBMMSGQNAME", "QSYSOPR")
        + UserVar("IBMMSGQLIB", "QSYS") + UserVar("IBMFONT", "011") + UserVar("IBMTRANSFORM", "0"));
    // A SEND without entries and one with an empty VAR and an empty USERVAR both ask for
    // everything. The second answer equals the first, so answering once doesn't use the device
    // name up.
    EXPECT_EQ(Hex(Exchange(*session, EnvironSend({}))), Hex(everything));
    EXPECT_EQ(Hex(Exchange(*session, EnvironSend(B({0, 3})))), Hex(everything));
}

TEST_F(Telnet, NewEnvironPrinterLeavesOutAnEmptyMessageQueue)
{
    bed.profile->LUname = QStringLiteral("PRT01");
    // The option turns IBMTRANSFORM from "0" to "1". The message queue names are not set here, and
    // their variables are then left out altogether rather than sent with empty values.
    bed.profile->TerminalOptions = termopt::HostPrintTransform;
    auto session = Make(kFamily5250Printer);
    EXPECT_EQ(Hex(Exchange(*session, EnvironSend({}))),
              Hex(EnvironIs(UserVar("DEVNAME", "PRT01") + UserVar("IBMFONT", "011")
                            + UserVar("IBMTRANSFORM", "1"))));
}

TEST_F(Telnet, NewEnvironNamedVariables)
{
    struct Case {
        const char* name;
        QByteArray list;
        QByteArray answer;
    };
    // Names are answered in the order asked, and an unknown one gets an empty value. Inside a name
    // the bytes 0 to 3 are escaped with ESC (2) and 0xFF is doubled, both when read and when sent
    // back. "VALUE and 239" therefore returns 1 as 2, 1 but leaves 239 alone. A list that breaks
    // off before its first entry counts as empty, and for a 5250 display everything is just
    // DEVNAME, even though a message queue is set.
    const Case cases[] = {
        {"device name", B({3}) + "DEVNAME", UserVar("DEVNAME", "DEV1")},
        {"device names in turn, the last repeats",
         B({3}) + "DEVNAME" + B({3}) + "DEVNAME" + B({3}) + "DEVNAME",
         UserVar("DEVNAME", "DEV1") + UserVar("DEVNAME", "DEV2") + UserVar("DEVNAME", "DEV2")},
        {"a VAR gets an empty value", B({0}) + "USER", Var("USER", "")},
        {"an unknown USERVAR gets an empty value", B({3}) + "KBDTYPE", UserVar("KBDTYPE", "")},
        {"message queue, font, transform",
         B({3}) + "IBMMSGQNAME" + B({3}) + "IBMMSGQLIB" + B({3}) + "IBMFONT" + B({3})
             + "IBMTRANSFORM",
         UserVar("IBMMSGQNAME", "QSYSOPR") + UserVar("IBMMSGQLIB", "QSYS")
             + UserVar("IBMFONT", "011") + UserVar("IBMTRANSFORM", "0")},
        {"the seed is not repeated; empty entries ask for everything",
         B({3}) + "IBMRSEED" + B({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 3}),
         UserVar("IBMRSEED", "") + UserVar("DEVNAME", "DEV1")},
        {"a named entry after an empty one", B({0, 3}) + "IBMFONT", UserVar("IBMFONT", "011")},
        {"an escaped byte in a name comes back escaped", B({3}) + "A" + B({2, 1}) + "B",
         B({3}) + "A" + B({2, 1}) + "B" + B({1})},
        {"an escaped VAR in a name", B({3}) + "A" + B({2, 0}) + "B" + B({0}) + "C",
         B({3}) + "A" + B({2, 0}) + "B" + B({1}) + Var("C", "")},
        {"a doubled 0xFF in a name", B({3}) + "A" + B({IAC, IAC}),
         B({3}) + "A" + B({IAC, IAC}) + B({1})},
        // Malformed lists: the list ends at the first entry that does not start with VAR or
        // USERVAR, and nothing before it is lost.
        {"VALUE instead of an entry", B({1}) + "X", UserVar("DEVNAME", "DEV1")},
        {"ESC instead of an entry", B({2, 3}) + "IBMFONT", UserVar("DEVNAME", "DEV1")},
        {"ESC at the end of the list", B({3}) + "A" + B({2}), B({3}) + "A" + B({2, 2, 1})},
        {"IAC ends the list", B({3}) + "IBMFONT" + B({IAC, 0x41, 3}) + "DEVNAME",
         UserVar("IBMFONT", "011")},
        {"239 ends the list", B({239, 3}) + "IBMFONT", UserVar("DEVNAME", "DEV1")},
        {"VALUE and 239 inside a name belong to it", B({0}) + "X" + B({1, 239}),
         B({0}) + "X" + B({2, 1, 239, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two device names let the DEVNAME case step through them: DEV1, DEV2, then DEV2 again as
        // the last one. A new session per case starts again at DEV1.
        bed.profile->LUname = QStringLiteral("DEV1,DEV2");
        bed.profile->MsgqName = QStringLiteral("QSYSOPR");
        bed.profile->MsgqLib = QStringLiteral("QSYS");
        auto session = Make(kFamily5250);
        EXPECT_EQ(Hex(Exchange(*session, EnvironSend(c.list))), Hex(EnvironIs(c.answer)));
    }
}

TEST_F(Telnet, NewEnvironValuesAreEscaped)
{
    bed.profile->LUname = QStringLiteral("DEV1");
    // Two characters that need different treatment: U+00FF becomes the byte 0xFF, which Telnet
    // requires doubled, and U+0001 equals the VALUE code, which NEW-ENVIRON requires escaped with
    // 2. In the expected bytes the first 1 is the real VALUE mark.
    bed.profile->MsgqName = QString(QChar(0x00FF)) + QChar(0x0001);
    auto session = Make(kFamily5250);
    EXPECT_EQ(Hex(Exchange(*session, EnvironSend(B({3}) + "IBMMSGQNAME"))),
              Hex(EnvironIs(B({3}) + "IBMMSGQNAME" + B({1, IAC, IAC, 2, 1}))));
}

// ---- The output buffer and sending ----

TEST_F(Telnet, FlushSendsInPiecesOfTheSendUnit)
{
    struct Case {
        int unit;
        std::vector<int> pieces;
    };
    // With ten bytes, a unit of 4 gives 4, 4 and 2; a unit of 5 divides evenly and must not add an
    // empty piece; a unit larger than the data gives one piece.
    const Case cases[] = {
        {0, {10}}, {4, {4, 4, 2}}, {5, {5, 5}}, {16, {10}}, {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    const QByteArray data = "0123456789";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        auto session = Make(kFamilyVt220);
        session->SetSendUnit(c.unit);
        session->AppendOutput(reinterpret_cast<const std::uint8_t*>(data.constData()), 10);
        EXPECT_EQ(session->OutputLength(), 10);
        session->FlushOutput();
        EXPECT_EQ(session->OutputLength(), 0);
        std::vector<int> sizes;
        for (const QByteArray& piece : session->pieces)
            sizes.push_back(int(piece.size()));
        EXPECT_EQ(sizes, c.pieces);
        EXPECT_EQ(session->TakeSent(), data);
        // A flush of the empty buffer must not call TransmitBytes at all, not even with a count of
        // 0, so the number of pieces stays the same.
        session->FlushOutput();
        EXPECT_EQ(session->pieces.size(), c.pieces.size());
    }
}

TEST_F(Telnet, OutputEscapesOnlyWhereAsked)
{
    auto session = Make(kFamilyVt220);
    // The same bytes take both ways: AppendOutput writes 01 FF 02 as they are, for sequences that
    // already contain Telnet commands, and AppendOutputEscaped gives 01 FF FF 02. PutOutputByte
    // doubles as well. Sending host data through AppendOutput would let an 0xFF in it be read as a
    // command.
    const std::uint8_t bytes[] = {0x01, 0xFF, 0x02};
    session->AppendOutput(bytes, 3);
    session->AppendOutputEscaped(bytes, 3);
    session->PutOutputByte(0xFF);
    session->PutOutputByte(0x41);
    session->FlushOutput();
    EXPECT_EQ(Hex(session->TakeSent()),
              Hex(B({0x01, 0xFF, 0x02, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0x41})));
}

TEST_F(Telnet, NothingIsSentBeforeTheConnection)
{
    // Made without Make, which would mark the session as connected at once.
    bed.SetFamily(kFamilyVt220, 24, 80);
    auto session = bed.MakeSession<Capture>();
    const std::uint8_t bytes[] = {0x41, 0x42};
    EXPECT_EQ(session->SendRaw(bytes, 2), 0);
    session->Receive(Cmd(DO, 24));
    EXPECT_TRUE(session->sent.isEmpty());
    EXPECT_EQ(session->BytesSent(), 0u);
    // The answer was dropped, not kept for later.
    EXPECT_EQ(session->OutputLength(), 0);
    session->PretendConnected();
    EXPECT_EQ(session->SendRaw(bytes, 2), 2);
    // The return value counts the encoded bytes, one for each character here: in Windows-1252 é is
    // E9 and the euro sign is 80. With the two raw bytes before them, BytesSent() reaches 4; what
    // was refused before the connection isn't counted.
    EXPECT_EQ(session->SendText(QString::fromUtf8("é€")), 2);
    EXPECT_EQ(Hex(session->TakeSent()), Hex(B({0x41, 0x42, 0xE9, 0x80})));
    EXPECT_EQ(session->BytesSent(), 4u);
}

TEST_F(Telnet, ReceivedDataMovesTheKeepAlive)
{
    auto session = Make(kFamilyVt220);
    session->CaptureStream();
    session->Receive("a");
    EXPECT_EQ(session->NextKeepAlive(), 0);
    session->SetKeepAliveInterval(60000);
    // The session's clock is set by the test, so the expected time is exact: 1700000500 plus 60
    // seconds is 1700000560. The first chunk above arrived with no interval set and left the time
    // at 0.
    session->now = 1'700'000'500;
    session->Receive("b");
    EXPECT_EQ(session->NextKeepAlive(), 1'700'000'560);
}

// ---- The trace ----

TEST_F(Telnet, NegotiationIsTraced)
{
    const QString traceFile = bed.sandbox.root() + QStringLiteral("/telnet-trace.txt");
    ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
    auto session = Make(kFamily3278, 24, 80, QStringLiteral("IBM-3278-2-E"));
    session->CaptureStream();
    // The four inputs cover an option command, a subnegotiation, an option without a name, which
    // is traced by its number, and an invalid command, which is traced by its two bytes in hex.
    session->Receive(Cmd(DO, 24) + kTypeSend + Cmd(DO, 99) + B({IAC, 0x41}));
    bed.frame.trace.Stop();

    const QStringList lines = TraceRecords(traceFile);
    const QStringList expected = {
        QStringLiteral("RCVD: IAC DO TERMINAL-TYPE"),
        QStringLiteral("SENT: IAC WILL TERMINAL-TYPE"),
        QStringLiteral("RCVD: IAC SB TERMINAL-TYPE SEND IAC SE"),
        QStringLiteral("SENT: IAC SB TERMINAL-TYPE IS IBM-3278-2-E IAC SE"),
        QStringLiteral("RCVD: IAC DO 99"),
        QStringLiteral("SENT: IAC WON'T 99"),
        QStringLiteral("Invalid Telnet command (FF41)."),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\nin:\n"
                                          << lines.join(u'\n').toStdString();
    // Answers follow the commands they answer.
    EXPECT_LT(lines.indexOf(expected[0]), lines.indexOf(expected[1]));
    EXPECT_LT(lines.indexOf(expected[4]), lines.indexOf(expected[5]));
}

TEST_F(Telnet, HostTextsCannotForgeTraceLines)
{
    const QString traceFile = bed.sandbox.root() + QStringLiteral("/forged-trace.txt");
    ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
    // Holds a real line break followed by a text shaped like a time stamp, and also the four
    // characters \x41 written out. The second part checks that a backslash from the host can't be
    // mistaken for an escape made by the trace.
    const QByteArray forged = "\r\n12:34:56.789 FORGED\\x41";
    bed.profile->LUname = QStringLiteral("LUA");
    auto tn3270 = Make(kFamily3279, 24, 80, QStringLiteral("IBM-3278-2-E"));
    tn3270->Receive(Cmd(DO, 40) + kSendDeviceType + DeviceTypeIs("T" + forged, "LU" + forged));
    // The name itself is kept as the host gave it.
    EXPECT_EQ(tn3270->Telnet().DeviceName(), QString::fromLatin1("LU" + forged));
    auto tn5250 = Make(kFamily5250);
    tn5250->Receive(EnvironSend(B({3}) + "N" + forged + B({0}) + "V" + forged));
    bed.frame.trace.Stop();

    QStringList rawLines;
    const QStringList records = TraceRecords(traceFile, &rawLines);
    // No line of the file starts with the host's time stamp.
    for (const QString& line : rawLines)
        EXPECT_FALSE(line.startsWith(QLatin1String("12:34:56.789"))) << line.toStdString();
    // Carriage return and line feed appear as \x0D and \x0A, and the host's own backslash is
    // doubled. So one record stays on one line, and the original bytes can still be read back from
    // it. arg() puts this text at each %1 of a pattern.
    const QString escaped = QStringLiteral("\\x0D\\x0A12:34:56.789 FORGED\\\\x41");
    const QStringList expected = {
        QStringLiteral("RCVD: IAC SB TN3270E DEVICE-TYPE IS T%1 CONNECT LU%1 IAC SE").arg(escaped),
        QStringLiteral("RCVD: IAC SB NEW-ENVIRON SEND USERVAR \"N%1\" VAR \"V%1\"  IAC SE")
            .arg(escaped),
        QStringLiteral("SENT: IAC SB NEW-ENVIRON IS USERVAR \"N%1\" VALUE \"\" VAR \"V%1\" "
                       "VALUE \"\"  IAC SE")
            .arg(escaped),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(records.contains(line)) << line.toStdString() << "\nin:\n"
                                            << records.join(u'\n').toStdString();
}

// ---- Hostile input ----

// Random chunks, rich in Telnet bytes, for a session of every family: nothing crashes or hangs,
// every chunk leaves nothing behind in the output buffer, the cursor stays on the screen, and the
// session still answers a plain negotiation afterwards.
TEST_F(Telnet, RandomHostBytesNeitherCrashNorHang)
{
    const TerminalFamily families[] = {kFamilyNvt,  kFamilyAnsi, kFamilyVt100,
                                       kFamilyVt220, kFamily3278, kFamily3279,
                                       kFamily3287, kFamily5250, kFamily5250Printer};
    // IAC stands three times among eleven entries, so that it is drawn more often and the byte
    // after it is more likely to be read as a command.
    const std::uint8_t telnetBytes[] = {IAC, IAC, IAC, SB, SE, WILL, WONT, DO, DONT, EOR, NOP};
    const std::uint8_t options[] = {0, 1, 3, 6, 24, 25, 31, 33, 39, 40, 46, 99};
    // Whole, valid sequences bring the session into states that loose random bytes would seldom
    // reach, such as record mode and agreed functions. The length 17 in the last entry is its 16
    // characters plus the closing zero byte, so a NUL also gets into the stream, right after an
    // unfinished escape sequence.
    const QByteArray pieces[] = {kTypeSend, kSendDeviceType, kDeviceTypeReject,
                                 DeviceTypeIs("IBM-3278-2-E", "LU1"), T3(B({3, 7, 0, 2, 7})),
                                 T3(B({3, 4, 0})), EnvironSend({}),
                                 EnvironSend(B({3}) + "DEVNAME" + B({0, 2})),
                                 Cmd(WILL, 0) + Cmd(WILL, 25), Cmd(WONT, 25),
                                 QByteArray("\x1b[1;2H\r\n\x1b]0;t\x07\x1bP", 17)};
    const QString traceFile = bed.sandbox.root() + QStringLiteral("/fuzz-trace.txt");
    ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
    // Rejected terminal types: go on in NVT (the default answer), so the session stays open.
    testsupport::ScriptedMessageBoxes boxes;

    // The generator has a fixed seed, and its sequence is laid down by the C++ standard. Taking
    // remainders instead of using a library distribution keeps the input the same on every
    // platform, so a failure can be repeated.
    std::mt19937 random(20240611u);
    for (const TerminalFamily family : families) {
        SCOPED_TRACE(family);
        bed.profile->LUname = QStringLiteral("LU1;LU2,LU3");
        bed.profile->MsgqName = QStringLiteral("Q");
        auto session = Make(family);
        session->Show(&bed.view, true);
        // Installed again after Show, so that the personality is set up with the view attached and
        // shown.
        session->InstallPersonality(session->CurrentFamily());
        for (int chunk = 0; chunk < 3000; ++chunk) {
            QByteArray bytes;
            const int length = 1 + int(random() % 48);
            while (bytes.size() < length) {
                // Out of 16 draws, 4 give Telnet bytes, 2 option codes, 2 small values from 0 to
                // 8, 1 a whole sequence and 7 any byte. The length is a lower bound for the chunk,
                // since a whole sequence may go past it.
                const unsigned kind = random() % 16;
                if (kind < 4)
                    bytes.append(char(telnetBytes[random() % std::size(telnetBytes)]));
                else if (kind < 6)
                    bytes.append(char(options[random() % std::size(options)]));
                else if (kind < 8)
                    bytes.append(char(random() % 9));
                else if (kind == 8)
                    bytes.append(pieces[random() % std::size(pieces)]);
                else
                    bytes.append(char(random() % 256));
            }
            session->Receive(bytes);
            // ASSERT stops at the first chunk that breaks a rule, since later chunks would repeat
            // the same failure. The chunk number together with the family from the trace is enough
            // to find the input again.
            ASSERT_EQ(session->OutputLength(), 0) << chunk;
            ASSERT_EQ(session->Telnet().BytesLeftInChunk(), 0) << chunk;
            // A session without cells would make the bound 0, which no address could meet; the
            // maximum with 1 then allows address 0.
            ASSERT_LT(session->CursorAddress(), std::max(1, session->CellCount())) << chunk;
            ASSERT_GE(session->CursorAddress(), 0) << chunk;
        }
        // Whatever sequence was left open ends within 64 bytes, or at the IAC SE that ends an
        // over-long one; then the session answers again.
        session->Receive(QByteArray(64, 'x') + B({IAC, SE}));
        // Throws away whatever the closing chunk caused, so that the next check sees the answer to
        // DO 99 alone.
        session->TakeSent();
        EXPECT_EQ(Hex(Exchange(*session, Cmd(DO, 99))), Hex(Cmd(WONT, 99)));
    }
    bed.frame.trace.Stop();
}

} // namespace
