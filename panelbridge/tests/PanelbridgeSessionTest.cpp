// Connecting, keys, copies and searches of the presentation space, the session list and Convert,
// against the emulator stand-in.
#include "panelbridge/tests/PanelbridgeTestBed.h"

#include "platform/TaskIdentity.h"
#include "testsupport/UnprivilegedRun.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// 2 rows of 10 columns.
const char* const kSmallScreen = "ABCDEFGABC"
                                 "0123456END";

} // namespace

TEST_F(PanelbridgeTestBed, ConnectRecordsTheOwnerAndRefusesAnotherThreadsSession)
{
    StartWithConnectedSession();
    const std::uint32_t self = caller->ThreadId();
    EXPECT_EQ(emulator.Record('A').OwnerThreadId, self);

    HllCallerThread other(library->winHllapi);
    HllCall stolen(1, "A");
    ASSERT_TRUE(other.Call(stolen));
    EXPECT_EQ(stolen.returnCode, 11);

    // Connecting to B sends 1 to B, then 2 to A, and leaves A without owner.
    emulator.requests.clear();
    EXPECT_EQ(Call(1, "b"), 0);
    ASSERT_EQ(emulator.requests.size(), 2u);
    EXPECT_EQ(emulator.requests[0].name, 'b');
    EXPECT_EQ(emulator.requests[0].number, 1);
    EXPECT_EQ(emulator.requests[1].name, 'A');
    EXPECT_EQ(emulator.requests[1].number, 2);
    EXPECT_EQ(emulator.Record('A').OwnerThreadId, 0u);
    EXPECT_EQ(emulator.Record('B').OwnerThreadId, self);

    EXPECT_EQ(Call(2), 0);
    EXPECT_EQ(emulator.Record('B').OwnerThreadId, 0u);
    EXPECT_EQ(Call(3, "X"), 1);
}

TEST_F(PanelbridgeTestBed, ARecordWhoseWindowIsGoneReadsAsFree)
{
    ASSERT_TRUE(emulator.Start());
    emulator.AddSession('D');
    emulator.Record('D').FrameWindow = 0x7777;
    EXPECT_EQ(Call(1, "D"), 1);
    EXPECT_EQ(emulator.Record('D').FrameWindow, 0u);
    // Not a letter: no session at all.
    EXPECT_EQ(Call(1, "#"), 1);
}

TEST_F(PanelbridgeTestBed, SendKeyPassesTheEscapeCharacterAndTheKeys)
{
    StartWithConnectedSession();
    EXPECT_EQ(Call(3, "ABC@E", -1, 81), 0);
    ASSERT_EQ(CountRequests(3), 1);
    const auto& request = emulator.requests.back();
    EXPECT_EQ(request.length, 5);
    EXPECT_EQ(request.position, 81);
    EXPECT_EQ(request.data, "@ABC@");

    EXPECT_EQ(Call(9, "ESC=# STREOT EOT=;"), 0);
    EXPECT_EQ(Call(3, "X#E;junk", 0), 0);
    EXPECT_EQ(emulator.requests.back().length, 3);
    EXPECT_EQ(emulator.requests.back().data, "#X#");

    // 256 keys, none at all, or an EOT character that never comes: nothing is sent.
    EXPECT_EQ(Call(3, std::string(300, 'K') + ";", 0), 2);
    EXPECT_EQ(Call(9, "STRLEN"), 0);
    EXPECT_EQ(Call(3, std::string(256, 'K')), 2);
    EXPECT_EQ(Call(3, ""), 2);
    EXPECT_EQ(CountRequests(3), 2);
}

TEST_F(PanelbridgeTestBed, SearchPsFindsCompleteStringsOnTheScreen)
{
    StartWithConnectedSession();
    emulator.screen = kSmallScreen;
    struct Case
    {
        const char* parameters;
        const char* text;
        std::uint16_t position;
        std::uint16_t code;
        std::uint16_t found;
    };
    const Case cases[] = {
        {"SRCHALL SRCHFRWD", "ABC", 0, 0, 1},
        {"SRCHBKWD", "ABC", 0, 0, 8},
        {"SRCHFRWD", "END", 0, 0, 18},   // ends at the last position
        {"SRCHFRWD", "ENDX", 0, 24, 0},  // would run past the end
        {"SRCHFROM", "ABC", 2, 0, 8},
        {"SRCHFROM", "0123", 12, 24, 0},
        {"SRCHALL", "abc", 0, 24, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Call(9, c.parameters), 0);
        HllCall search(6, c.text, -1, c.position);
        EXPECT_EQ(Call(search), c.code) << c.parameters << " " << c.text;
        if (c.code == 0) {
            EXPECT_EQ(search.length, c.found) << c.parameters << " " << c.text;
        }
        EXPECT_EQ(emulator.requests.back().number, 8);
        EXPECT_EQ(emulator.requests.back().flags & ~0x30000000u, 0u);
    }
}

// Only an answer that carries a copy fills the caller's data string; the area holds nothing of an
// earlier call when a request goes out.
TEST_F(PanelbridgeTestBed, OnlyAnswersThatCarryACopyFillTheDataString)
{
    StartWithConnectedSession();
    bool cleared = true;
    int code = 0;
    emulator.answer = [&](const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea& area,
                          std::uint8_t* data, hllshared::HllSessionRecord&) {
        if (request.number != 8 && request.number != 13)
            return -1;
        // Behind the answer: what the request area held beyond the request's own bytes.
        for (std::size_t i = 0; i < 200; ++i)
            cleared = cleared && data[i] == 0;
        std::memcpy(data, "LEFTOVERS", 9);
        area.Length = 9;
        return code;
    };
    const struct
    {
        int code;
        bool copied;
    } answers[] = {{0, true}, {5, true}, {6, true}, {2, false}, {4, false}, {7, false},
                   {8, false}, {10, false}, {1, false}, {9, false}, {24, false}};
    for (const auto& answer : answers) {
        code = answer.code;
        for (const std::uint16_t function : {5, 8, 13}) {
            HllCall copy(function, "", function == 13 ? 103 : 9, 1);
            EXPECT_EQ(Call(copy), answer.code) << function;
            EXPECT_EQ(copy.Text(9) == "LEFTOVERS", answer.copied)
                << "function " << function << ", answer " << answer.code;
            if (!answer.copied) {
                EXPECT_EQ(copy.data[0], 0xEE) << "function " << function << ", answer " << answer.code;
            }
        }
    }
    EXPECT_TRUE(cleared);
}

// What a call puts in the area it shares with the emulator (here a password the emulator refused
// to copy into a field) is gone once the call has ended: no later reader of the area finds it.
TEST_F(PanelbridgeTestBed, TheAreaKeepsNothingOfACallThatEnded)
{
    StartWithConnectedSession();
    emulator.answer = [](const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea&,
                         std::uint8_t*, hllshared::HllSessionRecord&) {
        return request.number == 33 ? 5 : -1;
    };
    EXPECT_EQ(Call(33, "S3cretPw!", -1, 1), 5);
    ASSERT_FALSE(emulator.requests.empty());
    EXPECT_EQ(emulator.requests.back().data, "S3cretPw!");
    const auto* area = reinterpret_cast<const std::uint8_t*>(emulator.view.Request());
    const std::size_t size = emulator.view.RoomAt(area);
    EXPECT_EQ(std::count(area, area + size, 0), std::ptrdiff_t(size));
}

// The connection is the session's: a record freed by the emulator (the session closed), even one
// taken again since, no longer answers the thread's calls.
TEST_F(PanelbridgeTestBed, AConnectionEndsWithItsSession)
{
    StartWithConnectedSession();
    emulator.Record('A').OwnerThreadId = 0;
    emulator.requests.clear();
    EXPECT_EQ(Call(3, "X"), 1);
    EXPECT_EQ(Call(7), 1);
    EXPECT_EQ(Call(2), 1);
    EXPECT_TRUE(emulator.requests.empty());
}

// An owner is a thread of this user that still runs, started when its id was recorded: one that
// ended, a later thread that got its id, and another user's thread are no owners, and Connect
// takes the session. Run as nobody, so that a task of another user (pid 1, root's) exists.
TEST_F(PanelbridgeTestBed, AnOwnerIsALiveThreadOfThisUserStartedWhenRecorded)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    ASSERT_TRUE(emulator.Start());
    emulator.AddSession('A');
    const platform::TaskIdentity self = platform::TaskIdentity::CallingThread();
    ASSERT_NE(self.StartTime(), 0u);
    const struct
    {
        const char* what;
        std::uint32_t owner;
        std::uint64_t started;
        std::uint16_t code;
    } cases[] = {
        {"a live thread of this user (the test's)", self.Id(), self.StartTime(), 11},
        {"an id no thread has", 0x7FFFFFF0, 0, 0},
        {"a later thread that got the recorded id", self.Id(), self.StartTime() + 1, 0},
        {"another user's task", 1, platform::TaskIdentity::Of(1).StartTime(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hllshared::HllSessionRecord& record = emulator.Record('A');
        record.OwnerThreadId = c.owner;
        record.OwnerStartTime = c.started;
        EXPECT_EQ(Call(1, "A"), c.code);
        if (c.code == 0) {
            EXPECT_EQ(record.OwnerThreadId, caller->ThreadId());
            EXPECT_TRUE(platform::TaskIdentity(record.OwnerThreadId, record.OwnerStartTime).IsRunning());
            EXPECT_EQ(Call(2), 0);
        }
    }
}

// Connect frees a session whose owner no longer runs of what that owner had (its reservation, its
// connection, its window services) and of nothing else: notification and intercepts started on
// the session by its letter are their programs', which the emulator ends when those end, and
// window services a live thread holds stay its own.
TEST_F(PanelbridgeTestBed, FreeingADeadOwnerEndsOnlyWhatTheOwnerHad)
{
    ASSERT_TRUE(emulator.Start());
    emulator.AddSession('A');
    const platform::TaskIdentity live = platform::TaskIdentity::CallingThread();
    const std::uint32_t dead = 0x7FFFFFF0;
    const struct
    {
        const char* what;
        std::uint32_t services;
        std::uint64_t servicesStarted;
        std::vector<int> sent;
        std::uint32_t servicesAfter;
    } cases[] = {
        {"window services of a live thread", live.Id(), live.StartTime(), {12, 2, 22, 1}, live.Id()},
        {"window services of the dead owner", dead, 0, {12, 102, 2, 22, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hllshared::HllSessionRecord& record = emulator.Record('A');
        record.OwnerThreadId = dead;
        record.NotifyFlags = hllshared::kNotifyActive;
        record.InterceptFlags = hllshared::kInterceptActive | hllshared::kCloseInterceptActive;
        record.WindowServicesThreadId = c.services;
        record.WindowServicesStartTime = c.servicesStarted;
        emulator.requests.clear();
        EXPECT_EQ(Call(1, "A"), 0);
        std::vector<int> sent;
        for (const auto& request : emulator.requests)
            sent.push_back(request.number);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(record.OwnerThreadId, caller->ThreadId());
        EXPECT_EQ(record.WindowServicesThreadId, c.servicesAfter);
        EXPECT_EQ(Call(2), 0);
    }
}

TEST_F(PanelbridgeTestBed, CopiesTakeNoMoreThanTheAreaHolds)
{
    StartWithConnectedSession();
    emulator.screen = kSmallScreen;
    HllCall whole(5);
    EXPECT_EQ(Call(whole), 0);
    EXPECT_EQ(whole.Text(21), std::string(kSmallScreen) + "\xEE");

    HllCall part(8, "", 4, 8);
    EXPECT_EQ(Call(part), 0);
    EXPECT_EQ(part.Text(5), "ABC0\xEE");

    // An emulator that claims more text than the area can hold gets no copy.
    emulator.answer = [](const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea& area,
                         std::uint8_t*, hllshared::HllSessionRecord&) {
        if (request.number != 8)
            return -1;
        area.Length = 65000;
        return 0;
    };
    HllCall overlong(5);
    EXPECT_EQ(Call(overlong), 9);
    EXPECT_EQ(overlong.data[0], 0xEE);

    // Strings longer than the area are refused before anything is sent.
    emulator.requests.clear();
    HllCall longString(15, std::string(4000, 'x'), 64000, 1);
    longString.data.resize(65535, 'x');
    EXPECT_EQ(Call(longString), 2);
    HllCall longOia(13, "", 64000);
    EXPECT_EQ(Call(longOia), 2);
    EXPECT_EQ(Call(13, "", 102), 2);
    EXPECT_TRUE(emulator.requests.empty());
}

TEST_F(PanelbridgeTestBed, CopyFieldToStringCopiesTheFieldThatHoldsThePosition)
{
    StartWithConnectedSession();
    emulator.screen = kSmallScreen;
    emulator.answer = [](const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea& area,
                         std::uint8_t*, hllshared::HllSessionRecord&) {
        if (request.number != 31)
            return -1;
        area.Length = 11; // the field starts on row 2
        return 0;
    };
    HllCall field(34, "", 20, 15);
    EXPECT_EQ(Call(field), 6);
    EXPECT_EQ(field.Text(11), "0123456END\xEE");
    ASSERT_GE(emulator.requests.size(), 2u);
    const auto& find = emulator.requests[emulator.requests.size() - 2];
    EXPECT_EQ(find.number, 31);
    EXPECT_EQ(find.head.substr(0, 2), "  ");
    EXPECT_EQ(find.flags & 1u, 1u);
    EXPECT_EQ(emulator.requests.back().position, 11);

    HllCall search(30, "END", -1, 15);
    EXPECT_EQ(Call(search), 0);
    EXPECT_EQ(search.length, 18);
}

TEST_F(PanelbridgeTestBed, QuerySessionsFillsWhatFitsAndCountsAll)
{
    StartWithConnectedSession();
    HllCall small(10, "", 12);
    EXPECT_EQ(Call(small), 2);
    EXPECT_EQ(small.length, 3);
    EXPECT_EQ(small.Text(10), "ASESSION H");
    const std::uint16_t size = small.data[10] | (small.data[11] << 8);
    EXPECT_EQ(size, 24 * 80);
    EXPECT_EQ(small.data[12], 0xEE);

    HllCall enough(10, "", 36);
    EXPECT_EQ(Call(enough), 0);
    EXPECT_EQ(enough.length, 3);
    EXPECT_EQ(enough.data[24], 'C');
}

TEST_F(PanelbridgeTestBed, ConvertBetweenPositionsAndRowsAndColumns)
{
    StartWithConnectedSession();
    struct Case
    {
        const char* text;
        std::uint16_t length;
        std::uint16_t position;
        std::uint16_t code;
        std::uint16_t lengthAfter;
    };
    const Case cases[] = {
        {"AP", 0, 81, 1, 2},       {"AP", 0, 1920, 80, 24},  {"AP", 5, 1921, 0, 5},
        {"AP", 5, 0, 0, 5},        {"AR", 2, 1, 81, 2},      {"AR", 25, 1, 0, 0},
        {"AR", 24, 81, 0, 24},     {"Ap", 0, 1, 9999, 0},    {"ZP", 0, 1, 9998, 0},
        {"#P", 0, 1, 9998, 0},
    };
    for (const Case& c : cases) {
        HllCall convert(99, c.text, c.length, c.position);
        EXPECT_EQ(Call(convert), c.code) << c.text << " " << c.length << " " << c.position;
        EXPECT_EQ(convert.length, c.lengthAfter) << c.text << " " << c.length << " " << c.position;
    }
}

TEST_F(PanelbridgeTestBed, SetCursorAndQueryCursorLocation)
{
    StartWithConnectedSession();
    EXPECT_EQ(Call(40, "", 0, 83), 0);
    EXPECT_EQ(emulator.requests.back().number, 40);
    EXPECT_EQ(emulator.requests.back().position, 83);

    emulator.answer = [](const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea&,
                         std::uint8_t*, hllshared::HllSessionRecord& record) {
        if (request.number == 22)
            record.CursorPosition = 161;
        return -1;
    };
    HllCall where(7);
    EXPECT_EQ(Call(where), 0);
    EXPECT_EQ(where.length, 161);
}

TEST_F(PanelbridgeTestBed, ATransferIsPolledUntilItEndsOrStalls)
{
    StartWithConnectedSession();
    int polls = 0;
    emulator.answer = [&polls](const HllEmulatorStandIn::Request& request,
                               hllshared::HllRequestArea&, std::uint8_t*,
                               hllshared::HllSessionRecord& record) {
        if (request.number == 90)
            record.TransferActive = 1;
        if (request.number == 22 && ++polls == 3)
            record.TransferActive = 0;
        return -1;
    };
    EXPECT_EQ(Call(90, "pc.txt B:HOST TXT ASCII"), 3);
    EXPECT_EQ(emulator.requests[1].name, 'B');
    EXPECT_EQ(emulator.requests[1].data, "pc.txt B:HOST TXT ASCII");
    EXPECT_EQ(polls, 3);

    // A transfer that does not advance is ended by the keys escape and "2".
    emulator.answer = [](const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea&,
                         std::uint8_t*, hllshared::HllSessionRecord& record) {
        if (request.number == 91)
            record.TransferActive = 1;
        return -1;
    };
    ASSERT_EQ(Call(9, "TIMEOUT=0"), 0);
    EXPECT_EQ(Call(91, "pc.txt C:HOST"), 27);
    EXPECT_EQ(emulator.requests.back().number, 3);
    EXPECT_EQ(emulator.requests.back().length, 2);
    EXPECT_EQ(emulator.requests.back().data, "@@");

    EXPECT_EQ(Call(90, "pc.txt"), 2);
    EXPECT_EQ(Call(90, "pc.txt Q:HOST"), 1);
}

// Reset System asks the emulator to stop the notification and intercepts on the sessions the
// thread owns (the emulator stops only the calling program's), and ends the window services
// there unless another thread that still runs holds them.
TEST_F(PanelbridgeTestBed, ResetSystemEndsEverythingTheThreadOwns)
{
    StartWithConnectedSession();
    const platform::TaskIdentity live = platform::TaskIdentity::CallingThread();
    const struct
    {
        const char* what;
        std::uint32_t services;
        std::uint64_t servicesStarted;
        std::vector<int> sent;
        std::uint32_t servicesAfter;
    } cases[] = {
        {"the thread's own window services", caller->ThreadId(), 0,
         {25, 53, 43, 12, 102, 2, 22}, 0},
        {"window services of another thread that runs", live.Id(), live.StartTime(),
         {25, 53, 43, 12, 2, 22}, live.Id()},
    };
    ASSERT_EQ(Call(9, "NWAIT"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Call(1, "A"), 0);
        hllshared::HllSessionRecord& record = emulator.Record('A');
        record.NotifyFlags = 0x80;
        record.InterceptFlags = 0xA0;
        record.WindowServicesThreadId = c.services;
        record.WindowServicesStartTime = c.servicesStarted;
        emulator.requests.clear();
        EXPECT_EQ(Call(21), 0);
        std::vector<int> sent;
        for (const auto& request : emulator.requests) {
            sent.push_back(request.number);
            EXPECT_EQ(request.name, 'A');
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(record.OwnerThreadId, 0u);
        EXPECT_EQ(record.WindowServicesThreadId, c.servicesAfter);
        // The thread is no longer connected.
        EXPECT_EQ(Call(7), 1);
        ASSERT_EQ(Call(9, "NWAIT"), 0);
    }
}
