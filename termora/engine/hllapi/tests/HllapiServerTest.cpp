// The WinHLLAPI server against a recording fake of the session: what the host notification hears,
// the key filter (reservation, intercept), Send Key on a locked keyboard, the record's end, and
// the services of programs that have ended.
#include "termora/engine/hllapi/HllapiServer.h"

#include "platform/NamedEvent.h"
#include "platform/StringTable.h"
#include "termora/engine/SessionStrings.h"
#include "testsupport/HllMemoryArea.h"
#include "testsupport/RecordingAutomation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using automationtest::RecordingAutomation;
using hlltest::MemoryArea;

namespace hllapiservertest {

constexpr int kEnter = 32913;       // 3270 "E", an AID key
constexpr int kCursorRight = 32907; // 3270 "Z", no AID

class HllapiServerTest : public ::testing::Test
{
protected:
    HllapiServerTest() { server.Register(); }

    int Call(int function, std::uint16_t length = 0, std::uint32_t flags = 0,
             const QByteArray& data = {})
    {
        area.Request().Length = length;
        area.Request().Position = 0;
        area.Request().Flags = flags;
        std::memcpy(area.Data(), data.constData(), std::size_t(data.size()));
        return server.HandleRequest(function);
    }

    MemoryArea area;
    RecordingAutomation session;
    HllapiServer server {session};
};

TEST_F(HllapiServerTest, HostNotificationHearsHostWritesAndUnlocksOnly)
{
    ASSERT_EQ(server.ShortNameIndex(), 0);
    platform::NamedEvent clientEvent;
    ASSERT_TRUE(clientEvent.Create(area.hostNotifyName, true, false));
    ASSERT_EQ(Call(23, 0, 0, QByteArray("AB")), 0);
    const std::uint8_t asked = area.Record('A').NotifyFlags;
    ASSERT_EQ(asked, 0xE0);

    struct Case
    {
        const char* name;
        std::function<void()> notice;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {"host write that changed the screen: 24",
         [&] { session.Update(SessionObserver::kPsUpdated | SessionObserver::kOiaUpdated, true); },
         0xE0 | 0x18},
        {"host write that changed nothing: no notice", [&] { session.Update(0, true); }, 0xE0},
        {"local edit: no notice", [&] { session.Update(SessionObserver::kPsUpdated, false); },
         0xE0},
        {"keyboard unlocked: 8", [&] { session.Unlock(); }, 0xE0 | 0x08},
        {"cursor moved: no notice", [&] { session.MoveCursor(5); }, 0xE0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program's Query Host Update clears its marks.
        Call(24);
        ASSERT_EQ(area.Record('A').NotifyFlags, asked);
        c.notice();
        EXPECT_EQ(area.Record('A').NotifyFlags, c.flags);
    }
}

TEST_F(HllapiServerTest, ReservationAndInterceptFilterTheKeys)
{
    EXPECT_EQ(server.FilterKey({TypeAheadEntry::kCharacter, 'a'}), std::nullopt);

    ASSERT_EQ(Call(11), 0);   // Reserve
    EXPECT_EQ(server.FilterKey({TypeAheadEntry::kCharacter, 'a'}), 0);
    EXPECT_EQ(session.log, QStringList {QStringLiteral("alert")});
    ASSERT_EQ(Call(12), 0);   // Release

    platform::NamedEvent keystrokeEvent;
    ASSERT_TRUE(keystrokeEvent.Create(area.keystrokeName, false, false));
    ASSERT_EQ(Call(50, 0, 0, QByteArray("AD")), 0);   // intercept, AID keys only
    EXPECT_EQ(server.FilterKey({TypeAheadEntry::kCharacter, 'a'}), std::nullopt);
    EXPECT_EQ(server.FilterKey({TypeAheadEntry::kKeyFunction, kCursorRight}), std::nullopt);
    EXPECT_EQ(server.FilterKey({TypeAheadEntry::kKeyFunction, kEnter}), 1);
    server.Keyboard().sending = true;
    EXPECT_EQ(server.FilterKey({TypeAheadEntry::kKeyFunction, kEnter}), std::nullopt);
    server.Keyboard().sending = false;

    // The taken key goes to the session past the filters once the client accepts it.
    ASSERT_EQ(Call(51, 0, 0, QByteArray("@")), 0);   // Get Key
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(area.Data()) + 1, 3), QByteArray("M@E"));
    ASSERT_EQ(Call(52, 'A'), 0);                      // Post Intercept Status: accepted
    EXPECT_EQ(session.log.last(), QStringLiteral("deliver 2 %1").arg(kEnter));
    EXPECT_EQ(Call(52, 'A'), 8);                      // nothing held any more
}

TEST_F(HllapiServerTest, SendKeyResetsALockedKeyboardUnlessAskedNotTo)
{
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        bool resetFails;
        int result;
        QStringList log;
    };
    const std::uint32_t noReset = hllshared::kFlagNoReset;
    const Case cases[] = {
        {"reset, then typed", 0, false, 0, {QStringLiteral("reset"), QStringLiteral("type x")}},
        {"the reset leaves it locked", 0, true, 5, {QStringLiteral("reset")}},
        {"no reset asked", noReset, false, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.log.clear();
        session.keyboard = {true, KeyboardLockReason::WaitingForHost, 0, false};
        session.resetFails = c.resetFails;
        EXPECT_EQ(Call(3, 1, c.flags, QByteArray("@x")), c.result);
        EXPECT_EQ(session.log, c.log);
    }
}

TEST_F(HllapiServerTest, TheClosingSessionFreesItsRecord)
{
    area.Record('A').CursorPosition = 7;
    session.Close();
    EXPECT_EQ(server.ShortNameIndex(), -1);
    EXPECT_EQ(area.Record('A').FrameWindow, 0u);
    EXPECT_TRUE(session.observers.empty());
    EXPECT_EQ(server.HandleRequest(1), 9);
}

// A record left by a Termora that ended without freeing it: the session that takes the letter
// starts with none of it, no client's connection in particular. A session of this window that
// shares the letter keeps what the record holds.
TEST_F(HllapiServerTest, ANewSessionTakesAStaleRecordWithoutItsOwners)
{
    session.Close();
    hllshared::HllSessionRecord& record = area.Record('A');
    record.FrameWindow = 777;
    record.OwnerThreadId = 1234;
    record.WindowServicesThreadId = 1235;
    record.InterceptFlags = hllshared::kInterceptActive;
    RecordingAutomation next;
    HllapiServer nextServer {next};
    nextServer.Register();
    EXPECT_EQ(record.FrameWindow, 4242u);
    EXPECT_EQ(record.OwnerThreadId, 0u);
    EXPECT_EQ(record.WindowServicesThreadId, 0u);
    EXPECT_EQ(record.InterceptFlags, 0);

    record.OwnerThreadId = 1234;
    RecordingAutomation twin;
    HllapiServer twinServer {twin};
    twinServer.Register();
    EXPECT_EQ(record.OwnerThreadId, 1234u);
}

TEST_F(HllapiServerTest, CopyOiaShowsTheFamilysKeyboardStatus)
{
    session.keyboard = {true, KeyboardLockReason::ProgramCheck, 27, false};
    ASSERT_EQ(Call(13, 103), 5);
    // "X PROG027" from column 9 in the OIA character set.
    EXPECT_EQ(area.Data()[9], 0xC6);
    EXPECT_EQ(area.Data()[15], 0x20);
    EXPECT_EQ(area.Data()[16], 0x22);
    EXPECT_EQ(area.Data()[17], 0x27);
}

// A program that ran and has ended: its process id and start time, the id no longer running.
platform::TaskIdentity EndedProgram()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const platform::TaskIdentity identity = platform::TaskIdentity::Of(std::uint32_t(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return identity;
}

// Each service a program started by letter ends once that program has ended: when a key meets it,
// or a close, or the next request of any client; the keys the intercept held are dropped with a
// word on the status line, and none is handed to the next program. The same services of a
// program that still runs stay.
TEST_F(HllapiServerTest, ServicesOfAProgramThatEndedEndWithAWord)
{
    platform::StringTable::install(kSessionStrings, kSessionStringCount);
    platform::NamedEvent keystrokeEvent;
    ASSERT_TRUE(keystrokeEvent.Create(area.keystrokeName, false, false));
    platform::NamedEvent notifyEvent;
    ASSERT_TRUE(notifyEvent.Create(area.hostNotifyName, false, false));
    const platform::TaskIdentity ended = EndedProgram();
    ASSERT_TRUE(ended.IsKnown());
    ASSERT_FALSE(ended.IsRunning());
    const platform::TaskIdentity live = platform::TaskIdentity::CallingProcess();
    const TypeAheadEntry a {TypeAheadEntry::kCharacter, 'a'};
    // A key's fate: 1 taken for the program, 0 refused, -1 on to the host.
    const auto key = [&] { return server.FilterKey(a).value_or(-1); };

    struct Case
    {
        const char* what;
        std::function<void(const platform::TaskIdentity&)> start;
        std::function<int()> meet;
        int liveAnswer;
        int endedAnswer;
        QString said;
        std::function<bool()> on;
    };
    const auto intercept = [&](const platform::TaskIdentity& client) {
        area.Data()[1] = 'L';
        ASSERT_EQ(server.HandleRequest(50, client), 0);
    };
    const auto intercepting = [&] {
        return (area.Record('A').InterceptFlags & hllshared::kInterceptActive) != 0;
    };
    const Case cases[] = {
        {"keystroke intercept, met by a key", intercept, key, 1, -1, QStringLiteral("Keys freed"),
         intercepting},
        {"keystroke intercept holding two keys, met by another program's Get Key",
         [&](const platform::TaskIdentity& client) {
             intercept(client);
             server.QueueInterceptedKey(TypeAheadEntry::kCharacter, 'p');
             server.QueueInterceptedKey(TypeAheadEntry::kCharacter, 'w');
         },
         [&] { return server.HandleRequest(51, live); }, 0, 8, QStringLiteral("2 keys lost"),
         intercepting},
        {"keystroke intercept holding the key its Get Key took, met by a key",
         [&](const platform::TaskIdentity& client) {
             intercept(client);
             server.StartIntercept(client, false).held = TypeAheadEntry {TypeAheadEntry::kCharacter, 'p'};
         },
         key, 1, -1, QStringLiteral("1 key lost"), intercepting},
        {"reservation, met by a key",
         [&](const platform::TaskIdentity& client) { ASSERT_EQ(server.HandleRequest(11, client), 0); },
         key, 0, -1, QStringLiteral("Unreserved"), [&] { return server.Keyboard().reserved; }},
        {"close intercept, met by a close",
         [&](const platform::TaskIdentity& client) { ASSERT_EQ(server.HandleRequest(41, client), 0); },
         [&] { return int(server.EndServicesOfEndedPrograms()); }, 0, 1,
         QStringLiteral("Close freed"), [&] { return server.CloseInterceptActive(); }},
        {"host notification, met by a Connect",
         [&](const platform::TaskIdentity& client) {
             area.Data()[1] = 'B';
             ASSERT_EQ(server.HandleRequest(23, client), 0);
         },
         [&] { return server.HandleRequest(1, live); }, 0, 0, QString(),
         [&] { return area.Record('A').NotifyFlags != 0; }},
    };
    for (const Case& c : cases) {
        for (const bool gone : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (gone ? ", program ended" : ", program runs"));
            session.statusMessage.clear();
            c.start(gone ? ended : live);
            ASSERT_TRUE(c.on());
            EXPECT_EQ(c.meet(), gone ? c.endedAnswer : c.liveAnswer);
            EXPECT_EQ(c.on(), !gone);
            EXPECT_EQ(session.statusMessage, gone ? c.said : QString());
            if (gone) {
                EXPECT_EQ(key(), -1);                           // the next key is typed
                EXPECT_EQ(server.HandleRequest(51, live), 8);    // nothing waits for anyone
            }
            // What stays on is stopped by its program.
            for (const int stop : {53, 12, 43, 25})
                server.HandleRequest(stop, live);
        }
    }
}

// A program that runs in a process of its own until the test ends.
class RunningProgram
{
public:
    RunningProgram()
    {
        m_child = ::fork();
        if (m_child == 0) {
            ::pause();
            ::_exit(0);
        }
        identity = platform::TaskIdentity::Of(std::uint32_t(m_child));
    }
    ~RunningProgram()
    {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    platform::TaskIdentity identity;

private:
    pid_t m_child = -1;
};

// Program L holds an intercept, a close intercept and host notification on the session; program
// P, which started none of them, gets "not started" from every call about them and ends none of
// L's. Then P starts its own close intercept, notification and intercept: each is its own, a
// close request reaches both close intercepts, each notification has its own marks, and the keys
// typed go to L's intercept, started first, until L stops it; keys queued for a program stay its
// own.
TEST_F(HllapiServerTest, EachProgramsServicesAnswerOnlyThatProgram)
{
    platform::NamedEvent keystrokeEvent;
    ASSERT_TRUE(keystrokeEvent.Create(area.keystrokeName, false, false));
    platform::NamedEvent notifyEvent;
    ASSERT_TRUE(notifyEvent.Create(area.hostNotifyName, false, false));
    RunningProgram other;
    const platform::TaskIdentity l = other.identity;
    const platform::TaskIdentity p = platform::TaskIdentity::CallingProcess();
    ASSERT_TRUE(l.IsRunning());
    const auto call = [&](int function, const platform::TaskIdentity& program, char option = 0,
                          std::uint16_t length = 0) {
        area.Request().Length = length;
        area.Data()[0] = '@';
        area.Data()[1] = std::uint8_t(option);
        return server.HandleRequest(function, program);
    };
    const auto keyOf = [&] { return QByteArray(reinterpret_cast<const char*>(area.Data()) + 1, 2); };
    const auto type = [&](char letter) {
        return server.FilterKey({TypeAheadEntry::kCharacter, letter}).value_or(-1);
    };
    ASSERT_EQ(call(50, l, 'L'), 0);
    ASSERT_EQ(call(41, l), 0);
    ASSERT_EQ(call(23, l, 'B'), 0);
    EXPECT_EQ(type('s'), 1);
    EXPECT_EQ(type('e'), 1);

    // P's calls; the last is L's own second start.
    struct Case
    {
        const char* what;
        int function;
        char option;
        std::uint16_t length;
        bool byL;
        int answer;
    };
    const Case notStarted[] = {
        {"get key", 51, 0, 8, false, 8},
        {"post intercept status, accept", 52, 0, 'A', false, 8},
        {"post intercept status, reject", 52, 0, 'R', false, 8},
        {"stop keystroke intercept", 53, 0, 0, false, 8},
        {"query close intercept", 42, 0, 0, false, 8},
        {"stop close intercept (changes nothing)", 43, 0, 0, false, 0},
        {"query host update", 24, 0, 0, false, 8},
        {"host update waiting", 18, 0, 0, false, 8},
        {"stop host notification", 25, 0, 0, false, 8},
        {"start keystroke intercept, L's second", 50, 'D', 0, true, 4},
    };
    for (const Case& c : notStarted) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call(c.function, c.byL ? l : p, c.option, c.length), c.answer);
        EXPECT_EQ(area.Record('A').InterceptFlags,
                  hllshared::kInterceptActive | hllshared::kCloseInterceptActive);
        EXPECT_EQ(area.Record('A').NotifyFlags, 0xE0);
    }
    EXPECT_TRUE(session.log.isEmpty()) << session.log.join(u',').toStdString();
    ASSERT_EQ(call(51, l), 0);
    EXPECT_EQ(keyOf(), QByteArray("As"));

    // P's own close intercept and notification (presentation-space updates only).
    ASSERT_EQ(call(41, p), 0);
    ASSERT_EQ(call(23, p, 'P'), 0);
    server.SetCloseRequested();
    for (const auto& program : {l, p}) {
        EXPECT_EQ(call(42, program), 26);
        EXPECT_EQ(call(42, program), 0);
    }
    server.NotifyHostUpdate(hllshared::kNotifyOiaUpdated);
    EXPECT_EQ(call(18, p), 0);
    EXPECT_EQ(call(24, l), 21);
    server.NotifyHostUpdate(hllshared::kNotifyPsUpdated | hllshared::kNotifyOiaUpdated);
    EXPECT_EQ(call(18, p), 22);
    EXPECT_EQ(call(24, p), 22);
    EXPECT_EQ(call(24, p), 0);
    EXPECT_EQ(area.Record('A').NotifyFlags & 0x18, 0x18);
    EXPECT_EQ(call(24, l), 23);
    EXPECT_EQ(area.Record('A').NotifyFlags, 0xE0);
    EXPECT_EQ(call(43, p), 0);
    EXPECT_EQ(call(25, p), 0);
    EXPECT_EQ(area.Record('A').InterceptFlags & hllshared::kCloseInterceptActive,
              hllshared::kCloseInterceptActive);
    EXPECT_EQ(area.Record('A').NotifyFlags, 0xE0);
    EXPECT_EQ(call(42, p), 8);
    server.SetCloseRequested();
    EXPECT_EQ(call(42, l), 26);

    // P's intercept, started second: the next key is still L's, and the one L has not taken yet
    // stays L's. Once L stops, what the user types is P's; P's stop leaves none of L's.
    ASSERT_EQ(call(50, p, 'L'), 0);
    EXPECT_EQ(type('c'), 1);
    EXPECT_EQ(call(51, p), 25);
    ASSERT_EQ(call(51, l), 0);
    EXPECT_EQ(keyOf(), QByteArray("Ae"));
    ASSERT_EQ(call(51, l), 0);
    EXPECT_EQ(keyOf(), QByteArray("Ac"));
    EXPECT_EQ(type('r'), 1);
    EXPECT_EQ(call(53, l), 0);
    EXPECT_EQ(area.Record('A').InterceptFlags & hllshared::kInterceptActive,
              hllshared::kInterceptActive);
    EXPECT_EQ(type('t'), 1);
    ASSERT_EQ(call(51, p), 0);
    EXPECT_EQ(keyOf(), QByteArray("At"));
    EXPECT_EQ(call(53, p), 0);
    EXPECT_EQ(area.Record('A').InterceptFlags, hllshared::kCloseInterceptActive);
    EXPECT_EQ(type('x'), -1);
}

// A session closed while a client held the lock leaves its record naming this window for a
// moment: no open session holds it, so it is free to take, and its release completes once the
// lock frees unless a new session took the letter first.
TEST_F(HllapiServerTest, AClosedSessionsRecordIsFreeToTakeAndItsReleaseWaitsForTheLock)
{
    hllshared::HllSessionRecord& record = area.Record('A');
    record.OwnerThreadId = 1234;
    area.lockFails = true;
    session.Close();
    EXPECT_EQ(record.FrameWindow, 4242u);
    EXPECT_TRUE(area.HasPendingRecords());
    EXPECT_FALSE(area.RecordTaken(0));

    area.lockFails = false;
    EXPECT_TRUE(area.CompletePendingRecords());
    EXPECT_EQ(record.FrameWindow, 0u);
    EXPECT_EQ(record.OwnerThreadId, 0u);

    // A new session that takes the letter while the release waits keeps it.
    RecordingAutomation next;
    HllapiServer nextServer {next};
    nextServer.Register();
    area.lockFails = true;
    next.Close();
    area.lockFails = false;
    RecordingAutomation again;
    HllapiServer againServer {again};
    againServer.Register();
    EXPECT_TRUE(area.RecordTaken(0));
    EXPECT_FALSE(area.HasPendingRecords());
    EXPECT_TRUE(area.CompletePendingRecords());
    EXPECT_EQ(record.FrameWindow, 4242u);
    EXPECT_EQ(againServer.ShortNameIndex(), 0);
}

} // namespace hllapiservertest
