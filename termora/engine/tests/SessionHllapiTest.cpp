// The session's WinHLLAPI server: its record, the request dispatch against a shared area in
// memory, the checks on what a client writes into that area, keystroke strings, the keystroke
// intercept queue, host notification and Copy OIA.
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/hllapi/HllapiServer.h"

#include "common/hllapi/HllSharedArea.h"
#include "platform/MessageBox.h"
#include "platform/NamedEvent.h"
#include "termora/engine/hllapi/HllSharedMemoryAccess.h"
#include "testsupport/HllMemoryArea.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace sessiontest;
using hlltest::MemoryArea;

namespace {

using hllshared::HllSessionRecord;
using hllshared::HllSharedView;
using hllshared::kCloseInterceptActive;
using hllshared::kFlagEab;
using hllshared::kFlagXlate;
using hllshared::kFlagNewOia;
using hllshared::kFlagNoReset;
using hllshared::kInterceptActive;
using hllshared::kInterceptAidOnly;
using hllshared::kRequestDataOffset;
using hllshared::kRequestOffset;
using hllshared::kSharedAreaSize;

constexpr int kEnter = 32913;       // 3270 "E", an AID key
constexpr int kCursorRight = 32907; // 3270 "Z", no AID
constexpr int kAttn = 32900;        // 3270 "AQ"

// The area of 0xFFFF bytes placed so that it ends right where a page no one may touch begins:
// a byte written past the mapping faults at once.
class GuardedArea : public HllSharedMemoryAccess
{
public:
    GuardedArea()
    {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        m_length = ((kSharedAreaSize + page - 1) / page + 1) * page;
        m_mapping = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
        auto* guard = static_cast<std::uint8_t*>(m_mapping) + m_length - page;
        ::mprotect(guard, page, PROT_NONE);
        base = guard - kSharedAreaSize;
        View().WriteHeader();
        m_previous = Instance();
        SetInstance(this);
    }
    ~GuardedArea() override
    {
        SetInstance(m_previous);
        ::munmap(m_mapping, m_length);
    }

    HllSharedView View() { return HllSharedView(base, kSharedAreaSize); }
    HllSharedView GetHllapiSharedMemory() override { return View(); }
    HllSharedView LockHllapiSharedMemory() override { return View(); }
    void UnlockHllapiSharedMemory() override {}
    std::uint32_t FrameWindowHandle() const override { return 4243; }

    std::uint8_t* base = nullptr;

private:
    void* m_mapping = nullptr;
    std::size_t m_length = 0;
    HllSharedMemoryAccess* m_previous = nullptr;
};

// A 3270 session whose keys and characters the test sees; the real 3270 family for the screen.
class HllSession : public TestSession
{
public:
    using TestSession::TestSession;

    void Install3270WithScreen()
    {
        ApplySettings();
        InstallPersonality(kFamily3278);
        m_currentFamily = kFamily3278;
        // Erase/Write: a field attribute at 0, "AB" in the field.
        const std::uint8_t record[] = {0xF5, 0xC3, 0x11, 0x40, 0x40, 0x1D, 0x60, 0xC1, 0xC2};
        m_personality.HostData(*this, int(sizeof record), record);
    }
    // A session of the family with the screen the host data writes.
    void InstallWithScreen(TerminalFamily family, const QByteArray& hostData)
    {
        ApplySettings();
        InstallPersonality(family);
        m_currentFamily = family;
        m_personality.HostData(*this, int(hostData.size()),
                               reinterpret_cast<const std::uint8_t*>(hostData.constData()));
    }
    // Keys and characters are recorded instead of reaching a family.
    void RecordKeys()
    {
        Install3270WithScreen();
        m_personality.KeyFunction = [](CTermoraSession& session, auto... arguments) {
            return static_cast<HllSession&>(session).RecordKey(arguments...);
        };
        m_personality.Character = [](CTermoraSession& session, auto... arguments) {
            return static_cast<HllSession&>(session).RecordCharacter(arguments...);
        };
    }
    void Lock(KeyboardLockReason reason = KeyboardLockReason::WaitingForHost)
    {
        m_tn3270.State().lockReason = reason;
    }
    void SetHostError(int number) { m_tn3270.State().lastError = number; }
    bool Reserved() { return m_collaborators->hllapi.Keyboard().reserved; }

    QStringList ran;

private:
    void RecordKey(int id) { ran.append(QStringLiteral("key %1").arg(id)); }
    int RecordCharacter(char16_t c)
    {
        if (refuseFrom && c == refuseFrom)
            return 0;
        ran.append(QString(QChar(c)));
        return 1;
    }

public:
    char16_t refuseFrom = 0;
};

class SessionHllapiTest : public ::testing::Test
{
protected:
    SessionHllapiTest()
    {
        bed.SetFamily(kFamily3278, 24, 80);
        bed.profile->ShortName = u'b';
    }

    int Call(HllSession& session, int function, std::uint16_t length = 0,
             std::uint16_t position = 0, std::uint32_t flags = 0, const QByteArray& data = {})
    {
        area.Request().Length = length;
        area.Request().Position = position;
        area.Request().Flags = flags;
        std::memcpy(area.Data(), data.constData(), std::size_t(data.size()));
        return session.Hllapi().HandleRequest(function);
    }
    QByteArray DataBytes(int count) { return QByteArray(reinterpret_cast<const char*>(area.Data()), count); }

    MemoryArea area;
    SessionBed bed;
};

TEST_F(SessionHllapiTest, SessionTakesTheRecordOfItsShortNameAndZeroesItWhenItGoes)
{
    auto session = bed.MakeSession<HllSession>();
    EXPECT_EQ(session->Hllapi().ShortNameIndex(), 1);
    EXPECT_EQ(area.Record('B').FrameWindow, 4242u);
    area.Record('B').NotifyFlags = 0x80;
    area.Record('B').Status.ShortName = 'B';
    session.reset();
    const auto* record = reinterpret_cast<const std::uint8_t*>(&area.Record('B'));
    EXPECT_EQ(std::count(record, record + sizeof(HllSessionRecord), 0), 80);
}

// A short name given in the settings while the session runs is served at once: the old record
// goes and the new one is the session's; a name another session holds is not taken.
TEST_F(SessionHllapiTest, ANewShortNameIsServedWithoutARestart)
{
    auto session = bed.MakeSession<HllSession>();
    ASSERT_EQ(session->Hllapi().ShortNameIndex(), 1);
    bed.profile->ShortName = u'd';
    session->OnSettingsChanged();
    EXPECT_EQ(session->Hllapi().ShortNameIndex(), 3);
    EXPECT_EQ(area.Record('D').FrameWindow, 4242u);
    EXPECT_EQ(area.Record('B').FrameWindow, 0u);

    // F is held by another open session of this frame: the session stays at D.
    area.Record('F').FrameWindow = 4242;
    area.NoteHeld(5, true);
    bed.profile->ShortName = u'F';
    session->OnSettingsChanged();
    EXPECT_EQ(session->Hllapi().ShortNameIndex(), 3);
    EXPECT_EQ(area.Record('D').FrameWindow, 4242u);
    area.NoteHeld(5, false);

    // E's record names this frame's window, but no open session holds E (its session closed
    // while a client held the lock): it is free, and taken without what it held.
    area.Record('E').FrameWindow = 4242;
    area.Record('E').OwnerThreadId = 99;
    bed.profile->ShortName = u'E';
    session->OnSettingsChanged();
    EXPECT_EQ(session->Hllapi().ShortNameIndex(), 4);
    EXPECT_EQ(area.Record('E').OwnerThreadId, 0u);
    EXPECT_EQ(area.Record('D').FrameWindow, 0u);

    // No short name: the session takes no part any more.
    bed.profile->ShortName = u' ';
    session->OnSettingsChanged();
    EXPECT_EQ(session->Hllapi().ShortNameIndex(), -1);
    EXPECT_EQ(area.Record('E').FrameWindow, 0u);
}

// A session without a short name takes no part; one that cannot have the lock when it opens (a
// client holds it) takes its record once the lock frees.
TEST_F(SessionHllapiTest, SessionWithoutShortNameTakesNoPartAndOneWithoutTheLockWaitsForIt)
{
    bed.profile->ShortName = u' ';
    auto blank = bed.MakeSession<HllSession>();
    EXPECT_EQ(blank->Hllapi().ShortNameIndex(), -1);
    blank->Install3270WithScreen();
    EXPECT_EQ(Call(*blank, 1), 9);

    bed.profile->ShortName = u'C';
    area.lockFails = true;
    auto unlocked = bed.MakeSession<HllSession>(2);
    EXPECT_EQ(unlocked->Hllapi().ShortNameIndex(), -1);
    EXPECT_EQ(area.Record('C').FrameWindow, 0u);
    EXPECT_TRUE(area.RecordTaken(2));
    EXPECT_FALSE(area.CompletePendingRecords());

    area.Record('C').OwnerThreadId = 1234;
    area.lockFails = false;
    EXPECT_TRUE(area.CompletePendingRecords());
    EXPECT_EQ(unlocked->Hllapi().ShortNameIndex(), 2);
    EXPECT_EQ(area.Record('C').FrameWindow, 4242u);
    EXPECT_EQ(area.Record('C').OwnerThreadId, 0u);
    unlocked->Install3270WithScreen();
    EXPECT_EQ(Call(*unlocked, 1), 0);

    // One that goes before the lock frees takes nothing.
    area.lockFails = true;
    bed.profile->ShortName = u'E';
    auto gone = bed.MakeSession<HllSession>(3);
    gone.reset();
    area.lockFails = false;
    EXPECT_TRUE(area.CompletePendingRecords());
    EXPECT_EQ(area.Record('E').FrameWindow, 0u);
}

TEST_F(SessionHllapiTest, HeaderPointingOutsideTheMappingAnswersNine)
{
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    const std::uint32_t outside[] = {0xFFF0, 80, 2144};
    std::memcpy(area.bytes.data(), outside, sizeof outside);
    EXPECT_EQ(session->Hllapi().HandleRequest(1), 9);
    const std::uint32_t requestOutside[] = {64, 80, 0xFFFF - 20};
    std::memcpy(area.bytes.data(), requestOutside, sizeof requestOutside);
    EXPECT_EQ(session->Hllapi().HandleRequest(1), 9);
    const std::uint32_t recordTooSmall[] = {64, 40, 2144};
    std::memcpy(area.bytes.data(), recordTooSmall, sizeof recordTooSmall);
    EXPECT_EQ(session->Hllapi().HandleRequest(1), 9);
}

TEST_F(SessionHllapiTest, CopyPresentationSpaceChecksPositionAndLength)
{
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    struct Case
    {
        std::uint16_t position;
        std::uint16_t length;
        std::uint32_t flags;
        int result;
        std::uint16_t lengthAfter;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 1920},            // 0: the whole screen
        {1, 0, kFlagEab, 0, 3840},     // with EAB two bytes a cell
        {1000, 0, 0, 0, 921},          // 0 from further on: up to the end of the screen
        {2, 0, 0x1, 0, 1919},          // the field only: it wraps and ends at its attribute
        {1919, 5, 0x1, 0, 2},          // a length the field ends first
        {0, 5, 0, 7, 5},               // below the screen
        {1921, 1, 0, 7, 1},            // past it
        {1920, 1, 0, 0, 1},            // the last cell
        {1919, 5, 0, 6, 2},            // runs past the end: up to the last cell, cut short
        {1, 1921, 0, 6, 1920},
        {1, 3840, kFlagEab, 0, 3840},
        {1, 3842, kFlagEab, 6, 3840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.length << " " << c.flags);
        EXPECT_EQ(Call(*session, 8, c.length, c.position, c.flags), c.result);
        EXPECT_EQ(area.Request().Length, c.lengthAfter);
    }
    ASSERT_EQ(Call(*session, 8, 3, 2), 0);
    EXPECT_EQ(DataBytes(3), QByteArray("AB "));
    session->Lock();
    EXPECT_EQ(Call(*session, 8, 2, 2), 5);
    EXPECT_EQ(DataBytes(2), QByteArray("AB"));
}

// EAB and XLATE ask each family for its own reading of the copy: a 3270 session gives an
// attribute word before each character (XLATE: the word carries the colours), a 5250 session a
// colour byte before each character, a character session keeps the blanks it would fold into a
// TAB.
TEST_F(SessionHllapiTest, CopyOptionsTakeTheMeaningOfTheSessionsFamily)
{
    // Erase/Write: a field attribute at 0, then "AB" in red.
    const QByteArray write3270 = QByteArray::fromHex("f5c31140401d602842f2c1c2");
    // Write To Display (keyboard unlocked): the underscore attribute in row 1 column 1, then "AB".
    const QByteArray write5250 = QByteArray::fromHex("001412a00000040000030411000811010124c1c2");
    struct Case
    {
        const char* name;
        TerminalFamily family;
        QByteArray hostData;
        std::uint16_t length;
        std::uint32_t flags;
        QByteArray copied;
    };
    const Case cases[] = {
        {"3270", kFamily3278, write3270, 2, 0, "AB"},
        {"3270 EAB", kFamily3278, write3270, 4, kFlagEab, "\x10" "A\x10" "B"},
        {"3270 EAB XLATE", kFamily3278, write3270, 4, kFlagEab | kFlagXlate, "\x04" "A\x04" "B"},
        {"5250", kFamily5250, write5250, 2, 0, "AB"},
        {"5250 EAB", kFamily5250, write5250, 2, kFlagEab, "@A@B"},
        {"5250 XLATE", kFamily5250, write5250, 2, kFlagXlate, "AB"},
        {"VT blanks folded", kFamilyVt220, "a   b", 3, 0x4, "a\tb"},
        {"VT EAB", kFamilyVt220, "a   b", 5, 0x4 | kFlagEab, "a   b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bed.SetFamily(c.family, 24, 80);
        auto session = bed.MakeSession<HllSession>();
        session->InstallWithScreen(c.family, c.hostData);
        const std::uint16_t position = IsCharacterFamily(c.family) ? 1 : 2;
        ASSERT_EQ(Call(*session, 8, c.length, position, c.flags), 0);
        EXPECT_EQ(DataBytes(int(c.copied.size())).toHex(' '), c.copied.toHex(' '));
        EXPECT_EQ(area.Request().Length, c.copied.size());
    }
}

TEST_F(SessionHllapiTest, CopyNeverWritesPastASmallMapping)
{
    // A mapping that ends 100 bytes into the data string.
    MemoryArea small(kRequestOffset + kRequestDataOffset + 100);
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    small.Request().Position = 1;
    small.Request().Length = 101;
    small.Request().Flags = 0;
    EXPECT_EQ(session->Hllapi().HandleRequest(8), 2);
    small.Request().Length = 100;
    EXPECT_EQ(session->Hllapi().HandleRequest(8), 0);
    // Keys and strings that would be read past its end are refused.
    small.Request().Length = 100;
    EXPECT_EQ(session->Hllapi().HandleRequest(3), 2);
    small.Request().Length = 101;
    EXPECT_EQ(session->Hllapi().HandleRequest(15), 2);
    EXPECT_EQ(session->Hllapi().HandleRequest(33), 2);
    small.Request().Length = 99;
    small.Request().Position = 81;
    EXPECT_NE(session->Hllapi().HandleRequest(3), 2);
}

TEST_F(SessionHllapiTest, KeyboardStateFunctions)
{
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    EXPECT_EQ(Call(*session, 1), 0);
    EXPECT_EQ(Call(*session, 4), 0);
    EXPECT_EQ(Call(*session, 101), 0);
    EXPECT_EQ(Call(*session, 102), 0);
    EXPECT_EQ(Call(*session, 99), 10);   // the family's: not supported
    EXPECT_EQ(Call(*session, 11), 0);
    EXPECT_TRUE(session->Reserved());
    EXPECT_EQ(Call(*session, 12), 0);
    EXPECT_FALSE(session->Reserved());
    session->Lock();
    EXPECT_EQ(Call(*session, 1), 5);
    EXPECT_EQ(Call(*session, 4), 5);
    EXPECT_EQ(Call(*session, 11), 5);
    EXPECT_FALSE(session->Reserved());
}

TEST_F(SessionHllapiTest, QuerySessionStatusAndSetCursorUseTheRecord)
{
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    session->Presentation().SetCursorAddress(81, 0);
    ASSERT_EQ(Call(*session, 22), 0);
    const HllSessionRecord& record = area.Record('B');
    // Packed fields are read as values: a reference to one may be misaligned.
    EXPECT_EQ(int(record.CursorPosition), 82);
    EXPECT_EQ(record.Status.ShortName, 'B');
    EXPECT_EQ(std::string(record.Status.LongName, 8), "Test Hos");
    EXPECT_EQ(record.Status.SessionType, 'D');
    EXPECT_EQ(int(record.Status.Rows), 24);
    EXPECT_EQ(int(record.Status.Columns), 80);

    area.Record('B').CursorPosition = 0;
    EXPECT_EQ(Call(*session, 40), 7);
    area.Record('B').CursorPosition = 1921;
    EXPECT_EQ(Call(*session, 40), 7);
    area.Record('B').CursorPosition = 161;
    EXPECT_EQ(Call(*session, 40), 0);
    EXPECT_EQ(session->CursorAddress(), 160);
}

TEST_F(SessionHllapiTest, CloseInterceptIsReportedOnce)
{
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    EXPECT_FALSE(session->Hllapi().CloseInterceptActive());
    ASSERT_EQ(Call(*session, 41, 0, 0, 0, QByteArray("B\xff\xff\xff\xff", 5)), 0);
    EXPECT_EQ(DataBytes(5), QByteArray("B\0\0\0\0", 5));
    EXPECT_EQ(area.Record('B').InterceptFlags, kCloseInterceptActive);
    EXPECT_TRUE(session->Hllapi().CloseInterceptActive());
    EXPECT_EQ(Call(*session, 42), 0);
    session->Hllapi().SetCloseRequested();
    EXPECT_EQ(Call(*session, 42), 26);
    EXPECT_EQ(Call(*session, 42), 0);
    EXPECT_EQ(Call(*session, 43), 0);
    EXPECT_EQ(area.Record('B').InterceptFlags, 0);
}

// ---- Keystroke intercept ----

TEST_F(SessionHllapiTest, InterceptNeedsTheClientsEvent)
{
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    area.Record('B').InterceptFlags = kInterceptActive | kInterceptAidOnly | kCloseInterceptActive;
    EXPECT_EQ(Call(*session, 50, 0, 0, 0, QByteArray("BD")), 9);
    EXPECT_EQ(area.Record('B').InterceptFlags, kCloseInterceptActive);
    EXPECT_EQ(Call(*session, 53), 8);
    EXPECT_EQ(Call(*session, 52, 'A'), 8);
}

TEST_F(SessionHllapiTest, InterceptedKeysGoThroughGetKeyAndPostStatus)
{
    platform::NamedEvent clientEvent;
    ASSERT_TRUE(clientEvent.Create(area.keystrokeName, true, false));
    auto session = bed.MakeSession<HllSession>();
    session->RecordKeys();
    area.Record('B').InterceptFlags = kCloseInterceptActive;
    ASSERT_EQ(Call(*session, 50, 0, 0, 0, QByteArray("Bd")), 0);
    EXPECT_EQ(area.Record('B').InterceptFlags, kInterceptActive | kInterceptAidOnly | kCloseInterceptActive);

    // AID keys only: Enter goes to the client, Cursor Right and characters to the family.
    session->ExecuteKeyFunction(kCursorRight);
    session->TypeCharacter(u'q');
    session->ExecuteKeyFunction(kEnter);
    EXPECT_EQ(session->ran, (QStringList {QStringLiteral("key %1").arg(kCursorRight), QStringLiteral("q")}));

    ASSERT_EQ(Call(*session, 51, 0, 0, 0, QByteArray("@\xff\xff\xff\xff\xff\xff\xff", 8)), 0);
    EXPECT_EQ(DataBytes(8), QByteArray("@M@E\0\0\0\0", 8));
    EXPECT_EQ(area.Request().Length, 2);
    EXPECT_EQ(Call(*session, 51), 25);

    // Reject keeps it held; accept replays it once; a second accept has nothing.
    session->ran.clear();
    EXPECT_EQ(Call(*session, 52, 'R'), 0);
    EXPECT_EQ(bed.frame.alerts.size(), 1u);
    EXPECT_EQ(Call(*session, 52, 'A'), 0);
    EXPECT_EQ(session->ran, QStringList {QStringLiteral("key %1").arg(kEnter)});
    EXPECT_EQ(Call(*session, 52, 'A'), 8);

    // The program's second start changes nothing; stopped and started again with option L,
    // everything is intercepted; a two-letter mnemonic comes back in four bytes.
    EXPECT_EQ(Call(*session, 50, 0, 0, 0, QByteArray("BL")), 4);
    EXPECT_EQ(area.Record('B').InterceptFlags, kInterceptActive | kInterceptAidOnly | kCloseInterceptActive);
    ASSERT_EQ(Call(*session, 53), 0);
    ASSERT_EQ(Call(*session, 50, 0, 0, 0, QByteArray("BL")), 0);
    EXPECT_EQ(area.Record('B').InterceptFlags, kInterceptActive | kCloseInterceptActive);
    session->TypeCharacter(u'q');
    session->ExecuteKeyFunction(kAttn);
    ASSERT_EQ(Call(*session, 51, 0, 0, 0, QByteArray("@")), 0);
    EXPECT_EQ(DataBytes(3), QByteArray("@Aq"));
    ASSERT_EQ(Call(*session, 51, 0, 0, 0, QByteArray("@")), 0);
    EXPECT_EQ(DataBytes(6), QByteArray("@M@A@Q"));
    EXPECT_EQ(area.Request().Length, 4);

    // Stop drops the held keystroke with the queue: a later accept has nothing to replay.
    EXPECT_EQ(Call(*session, 53), 0);
    EXPECT_EQ(area.Record('B').InterceptFlags, kCloseInterceptActive);
    EXPECT_EQ(Call(*session, 52, 'A'), 8);
    session->ran.clear();
    session->TypeCharacter(u'z');
    EXPECT_EQ(session->ran, QStringList {QStringLiteral("z")});
}

TEST_F(SessionHllapiTest, FullInterceptQueueSoundsTheAlarm)
{
    platform::NamedEvent clientEvent;
    ASSERT_TRUE(clientEvent.Create(area.keystrokeName, true, false));
    auto session = bed.MakeSession<HllSession>();
    session->RecordKeys();
    ASSERT_EQ(Call(*session, 50, 0, 0, 0, QByteArray("BL")), 0);
    for (int i = 0; i < 1023; ++i)
        ASSERT_EQ(session->Hllapi().QueueInterceptedKey(1, 'a'), 1) << i;
    EXPECT_TRUE(bed.frame.alerts.empty());
    EXPECT_EQ(session->Hllapi().QueueInterceptedKey(1, 'b'), 0);
    EXPECT_EQ(bed.frame.alerts, std::vector<unsigned> {platform::MB_ICONEXCLAMATION});
}

TEST_F(SessionHllapiTest, QueuedKeyPulsesTheClientsEvent)
{
    platform::NamedEvent clientEvent;
    ASSERT_TRUE(clientEvent.Create(area.keystrokeName, true, false));
    auto session = bed.MakeSession<HllSession>();
    session->RecordKeys();
    ASSERT_EQ(Call(*session, 50, 0, 0, 0, QByteArray("BL")), 0);
    std::atomic<bool> woke {false};
    std::thread waiter([&] {
        platform::NamedEvent mine;
        ASSERT_TRUE(mine.Open(area.keystrokeName));
        woke = mine.Wait(-1) == platform::NamedEvent::WaitResult::Signalled;
    });
    // A pulse reaches only a thread already waiting: keys go until the waiter has woken.
    while (!woke) {
        session->TypeCharacter(u'k');
        Call(*session, 51, 0, 0, 0, QByteArray("@"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    waiter.join();
}

// ---- Host notification ----

TEST_F(SessionHllapiTest, HostNotificationMarksTheRecordAndPulses)
{
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    area.Record('B').NotifyFlags = 0x18;
    EXPECT_EQ(Call(*session, 23, 0, 0, 0, QByteArray("BP")), 9);
    EXPECT_EQ(area.Record('B').NotifyFlags, 0x18);

    platform::NamedEvent clientEvent;
    ASSERT_TRUE(clientEvent.Create(area.hostNotifyName, true, false));
    struct Case
    {
        char option;
        std::uint8_t update;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {'p', 0x18, 0xC0 | 0x10},
        {'O', 0x18, 0xA0 | 0x08},
        {'B', 0x08, 0xE0 | 0x08},
        {'B', 0x18, 0xE0 | 0x18},
        {'X', 0x18, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(Call(*session, 23, 0, 0, 0, QByteArray("B") + c.option), 0);
        session->Hllapi().NotifyHostUpdate(c.update);
        EXPECT_EQ(area.Record('B').NotifyFlags, c.flags);
        // Started again by its program, it stays as it was asked first.
        ASSERT_EQ(Call(*session, 23, 0, 0, 0, QByteArray("BX")), 0);
        EXPECT_EQ(area.Record('B').NotifyFlags, c.flags);
        EXPECT_EQ(Call(*session, 25), 0);
        EXPECT_EQ(area.Record('B').NotifyFlags, 0);
    }
    EXPECT_EQ(Call(*session, 25), 8);
}

// ---- Copy OIA ----

QByteArray Image(const std::uint8_t* answer, int first, int last)
{
    return QByteArray(reinterpret_cast<const char*>(answer + first), last - first + 1);
}

TEST(SessionHllapiOia, ImagesOfTheFamiliesAndStates)
{
    std::uint8_t answer[103];
    HllapiServer::OiaState state;
    state.family = kFamily3278;
    state.shortNameIndex = 1;
    HllapiServer::BuildOia(state, false, answer);
    EXPECT_EQ(answer[0], 0x31);
    EXPECT_EQ(answer[1], 0xF4);
    EXPECT_EQ(answer[18], 0xA1);
    EXPECT_EQ(answer[2], 0xCC);
    EXPECT_EQ(answer[81], 0x04);

    HllapiServer::BuildOia(state, true, answer);
    EXPECT_EQ(answer[1], '4');
    EXPECT_EQ(answer[18], 'B');

    state.inhibitReason = 3;
    state.hostError = 401;
    HllapiServer::BuildOia(state, true, answer);
    EXPECT_EQ(Image(answer, 9, 17), QByteArray("X PROG401"));
    EXPECT_EQ(answer[80 + 8], 0x08);
    // A number that does not fit three digits stays in its columns.
    state.hostError = 12345;
    HllapiServer::BuildOia(state, true, answer);
    EXPECT_EQ(Image(answer, 9, 18), QByteArray("X PROG999B"));

    state = {};
    state.family = kFamily5250;
    state.inhibitReason = 1;
    state.messageLight = true;
    state.insertMode = true;
    state.state3270E = 5;
    HllapiServer::BuildOia(state, false, answer);
    EXPECT_EQ(answer[0], 0x39);
    EXPECT_EQ(Image(answer, 9, 16), QByteArray("X SYSTEM"));
    EXPECT_EQ(answer[52], '^');
    EXPECT_EQ(answer[80 + 1], 0x24);
    EXPECT_EQ(answer[80 + 7], 0x80);
    EXPECT_EQ(answer[80 + 16], 0x01);
    EXPECT_EQ(answer[80 + 11], 0x20);

    state = {};
    state.family = kFamilyVt220;
    HllapiServer::BuildOia(state, false, answer);
    EXPECT_EQ(answer[0], 0x35);
    EXPECT_EQ(answer[1], '4');
}

TEST_F(SessionHllapiTest, CopyOiaAnswersFiveWhileInhibited)
{
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    EXPECT_EQ(Call(*session, 13, 0, 0, kFlagNewOia), 0);
    session->Lock(KeyboardLockReason::ProgramCheck);
    session->SetHostError(402);
    EXPECT_EQ(Call(*session, 13, 0, 0, kFlagNewOia), 5);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(area.Data() + 9), 9), QByteArray("X PROG402"));
}

// A client may rewrite the header while the emulator serves a request: the request area moved to
// the very end of the mapping (no room for data) and back. Whatever the emulator reads, the data
// it writes stays inside the mapping (a write past it faults on the guard page).
TEST_F(SessionHllapiTest, RequestAreaMovedByAnotherProcessMidRequestIsNeverWrittenPastTheMapping)
{
    GuardedArea guarded;
    auto session = bed.MakeSession<HllSession>();
    session->Install3270WithScreen();
    ASSERT_EQ(session->Hllapi().ShortNameIndex(), 1);
    // The header's request offset; the area need not be aligned, so it is written byte by byte.
    volatile std::uint8_t* requestOffset = guarded.base + 8;
    const auto store = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            requestOffset[i] = std::uint8_t(value >> (8 * i));
    };
    std::atomic<bool> stop {false};
    std::thread mover([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            store(std::uint32_t(kSharedAreaSize - kRequestDataOffset));
            store(kRequestOffset);
        }
    });
    int served = 0;
    int refused = 0;
    for (int i = 0; i < 300000; ++i) {
        const int result = session->Hllapi().HandleRequest(13);
        served += result == 0;
        refused += result == 9;
    }
    stop = true;
    mover.join();
    EXPECT_EQ(served + refused, 300000);
}

} // namespace

// Send Key types a long string into an unformatted screen from the cursor on, as the keyboard
// would: every character in its cell, the cursor after the last.
TEST_F(SessionHllapiTest, SendKeyFillsAnUnformattedScreen)
{
    auto session = bed.MakeSession<HllSession>();
    session->InstallWithScreen(kFamily3278, QByteArray::fromHex("f5c3"));
    QByteArray keys;
    for (int n = 0; n < 255; ++n)
        keys.append(char('a' + n % 26));
    ASSERT_EQ(Call(*session, 1), 0);
    EXPECT_EQ(Call(*session, 3, std::uint16_t(keys.size()), 0, 0, '@' + keys), 0);
    EXPECT_EQ(session->CursorAddress(), 255);
    ASSERT_EQ(Call(*session, 8, 256, 1), 0);
    EXPECT_EQ(DataBytes(256), keys + ' ');
}

// TAB, CR, LF and CR LF in a Send Key string are the Tab and Newline keys, not characters.
TEST_F(SessionHllapiTest, SendKeyTypesTabAndNewlineAsKeys)
{
    // Row 0: input fields at 0 (cells 1-9) and 20 (cells 21-29), each ended by a protected one;
    // row 1: an input field at 80 (cells 81-89). The cursor at 1.
    const QByteArray screen = QByteArray::fromHex("f5c3 1d40 11404a1d60 1140d41d40 11405e1d60"
                                                  " 11c1501d40 11c15a1d60 1140c113");
    struct Case
    {
        const char* keys;
        int cursor;
        std::vector<std::pair<int, char>> cells;
    };
    const Case cases[] = {
        {"ab\tc", 22, {{1, 'a'}, {2, 'b'}, {3, ' '}, {21, 'c'}}},
        {"a\rd", 82, {{1, 'a'}, {2, ' '}, {81, 'd'}}},
        {"a\nd", 82, {{1, 'a'}, {2, ' '}, {81, 'd'}}},
        {"a\r\nd", 82, {{1, 'a'}, {2, ' '}, {81, 'd'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << QByteArray(c.keys).toHex().constData());
        auto session = bed.MakeSession<HllSession>();
        session->InstallWithScreen(kFamily3278, screen);
        ASSERT_EQ(session->CursorAddress(), 1);
        ASSERT_EQ(Call(*session, 1), 0);
        const QByteArray keys(c.keys);
        EXPECT_EQ(Call(*session, 3, std::uint16_t(keys.size()), 0, 0, '@' + keys), 0);
        EXPECT_EQ(session->CursorAddress(), c.cursor);
        ASSERT_EQ(Call(*session, 8, 100, 1), 0);
        const QByteArray text = DataBytes(100);
        for (const auto& [cell, character] : c.cells)
            EXPECT_EQ(text[cell], character) << "cell " << cell;
    }
}
