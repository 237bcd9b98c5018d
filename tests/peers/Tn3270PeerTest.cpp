// Sessions against a real TN3270 host: the 3270 console of the Hercules emulator on 127.0.0.1,
// with a fixed logo screen. A 3278 session negotiates into record mode and receives the logo as
// its first record, which its 3270 family puts into the cells; a VT session is put in line mode
// on the console's 3215 device.
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/personality/Personality3270.h"

#include "platform/MessagePump.h"
#include "tests/peers/HerculesConsole.h"
#include "tests/peers/PeerPatience.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sessiontest;

namespace {

// A session that keeps the records its 3270 family receives, and passes them on to the family.
class RecordSession : public TestSession
{
public:
    using TestSession::TestSession;

    void InstallPersonality(TerminalFamily family) override
    {
        TestSession::InstallPersonality(family);
        if (IsRecordFamily(family))
            m_personality.HostData = [](CTermoraSession& session, int length,
                                        const std::uint8_t* bytes) {
                return static_cast<RecordSession&>(session).KeepRecord(length, bytes);
            };
    }

    bool BinaryBothWays() const
    {
        return Telnet().HostWillBinary() && Telnet().SessionWillBinary();
    }
    bool EorBothWays() const { return Telnet().HostWillEor() && Telnet().SessionWillEor(); }

    std::vector<QByteArray> records;

private:
    int KeepRecord(int length, const std::uint8_t* bytes)
    {
        records.emplace_back(reinterpret_cast<const char*>(bytes), length);
        return Personality3270::kTable.HostData(*this, length, bytes);
    }
};

class Tn3270PeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (HerculesConsole::program().isEmpty())
            GTEST_FAIL() << "hercules (package hercules) is not installed";
        // A fixed first screen: the logo.
        ASSERT_TRUE(console.start("@SBA 0,0\nTEST 3270 PEER\n@NL\nLINE TWO\n"))
            << console.describe().toStdString();
        bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(console.port());
    }

    std::string Described(const CTermoraSession& session) const
    {
        QStringList rows;
        for (int row = 0; row < session.Rows(); ++row)
            rows.append(session.ScreenRowText(row));
        return ("status: " + session.StatusMessage() + "\nscreen:\n" + rows.join(u'\n')
                + "\npeer: " + console.describe())
            .toStdString();
    }

    mutable HerculesConsole console;
    SessionBed bed;
};

TEST_F(Tn3270PeerTest, A3278SessionReachesRecordModeAndGetsTheLogo)
{
    bed.SetFamily(kFamily3278, 24, 80);
    bed.profile->TelnetTerminalType = QStringLiteral("IBM-3278-2-E");
    auto session = bed.MakeSession<RecordSession>();
    session->capture = false;

    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << Described(*session);
    ASSERT_TRUE(platform::pumpUntil([&] { return !session->records.empty(); }, kWaitMs))
        << Described(*session);

    EXPECT_EQ(session->CurrentFamily(), kFamily3278);
    EXPECT_TRUE(session->BinaryBothWays());
    EXPECT_TRUE(session->EorBothWays());
    EXPECT_EQ(session->Get3270EState(), State3270EOff);
    EXPECT_EQ(session->Telnet().TerminalType(), QStringLiteral("IBM-3278-2-E"));

    // Erase/Write, WCC 42, SBA row 1 column 1, start field, then the logo text in EBCDIC
    // (code page 037).
    const QByteArray& record = session->records.front();
    EXPECT_TRUE(record.startsWith(QByteArray::fromHex("f5421140401d60")))
        << record.toHex().toStdString();
    const QByteArray logo = QByteArray::fromHex("e3c5e2e340f3f2f7f040d7c5c5d9"); // TEST 3270 PEER
    EXPECT_TRUE(record.contains(logo)) << record.toHex().toStdString();

    // The logo on the screen: each line a protected field at the start of its row with the text
    // after it; the host placed no cursor, so it stays home.
    EXPECT_EQ(session->Rows(), 24);
    EXPECT_TRUE(session->Tn3270().IsFieldAttribute(0));
    EXPECT_TRUE(session->Tn3270().IsFieldAttribute(80));
    EXPECT_EQ(session->Tn3270().GetFieldAttribute(1), 0x60);
    EXPECT_EQ(session->GetRowText(0), QStringLiteral(" TEST 3270 PEER\r\n"))
        << record.toHex().toStdString();
    EXPECT_EQ(session->GetRowText(1), QStringLiteral(" LINE TWO\r\n"))
        << record.toHex().toStdString();
    EXPECT_EQ(session->CursorAddress(), 0) << record.toHex().toStdString();
    EXPECT_EQ(session->Tn3270().State().lockReason, KeyboardLockReason::NotLocked);
}

TEST_F(Tn3270PeerTest, AVtSessionGetsLineMode)
{
    auto session = bed.MakeSession();
    session->capture = false;
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << Described(*session);
    auto connected = [&] {
        for (int row = 0; row < session->Rows(); ++row)
            if (session->ScreenRowText(row).contains(QStringLiteral("Connected to device")))
                return true;
        return false;
    };
    ASSERT_TRUE(platform::pumpUntil(connected, kWaitMs)) << Described(*session);
    EXPECT_EQ(session->CurrentFamily(), kFamilyVt220);
}

} // namespace

// The keyboard against the real host: typing into the logo's protected field is refused with
// the protected-position lock (the profile locks on operator errors), Reset clears it, and Enter goes out as an AID record that locks
// the keyboard until the host answers. The console has no operating system behind it, so it
// never answers: the session stays connected and waiting.
TEST_F(Tn3270PeerTest, KeysOnTheLogoScreenReachTheHost)
{
    bed.SetFamily(kFamily3278, 24, 80);
    bed.profile->TelnetTerminalType = QStringLiteral("IBM-3278-2-E");
    bed.profile->KeyboardOptions |= kbdopt::LockOnOperatorError;
    auto session = bed.MakeSession<RecordSession>();
    session->capture = false;

    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << Described(*session);
    ASSERT_TRUE(platform::pumpUntil([&] { return !session->records.empty(); }, kWaitMs))
        << Described(*session);
    ASSERT_EQ(session->Tn3270().State().lockReason, KeyboardLockReason::NotLocked);

    session->TypeCharacter(u'A');
    EXPECT_EQ(session->Tn3270().State().lockReason, KeyboardLockReason::ProtectedCursor);
    EXPECT_EQ(session->GetRowText(0), QStringLiteral(" TEST 3270 PEER\r\n"));
    session->ExecuteKeyFunction(Tn3270Family::KeyReset);
    EXPECT_EQ(session->Tn3270().State().lockReason, KeyboardLockReason::NotLocked);

    const std::uint64_t sentBefore = session->BytesSent();
    session->ExecuteKeyFunction(Tn3270Family::KeyEnter);
    // Enter, the cursor at row 1 column 1, no modified field, then IAC EOR.
    ASSERT_TRUE(platform::pumpUntil([&] { return session->BytesSent() >= sentBefore + 5; },
                                    kWaitMs))
        << Described(*session);
    EXPECT_EQ(session->BytesSent(), sentBefore + 5);
    EXPECT_EQ(session->Tn3270().State().lockReason, KeyboardLockReason::WaitingForHost);

    platform::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(session->records.size(), 1u) << Described(*session);
    EXPECT_EQ(session->GetConnectionState(), ConnectionState::Connected) << Described(*session);
}
