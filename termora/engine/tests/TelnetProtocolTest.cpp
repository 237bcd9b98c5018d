#include "termora/engine/telnet/TelnetProtocol.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The Telnet layer alone, with a session that only keeps the character stream it is given.
class StreamKeeper : public TelnetEvents
{
public:
    TelnetSettings CurrentTelnetSettings() const override { return {}; }
    void QueueTelnetOutput(const std::uint8_t*, int) override {}
    void FlushTelnetOutput() override {}
    bool InRecordMode() const override { return false; }
    int DeliverStream(const std::uint8_t* bytes, int count) override
    {
        stream.append(reinterpret_cast<const char*>(bytes), 1);
        if (onData)
            onData();
        return count > 0 ? 1 : 0;
    }
    void DeliverRecord(const std::uint8_t*, int) override {}
    void TraceTelnetLine(char, const QString&) override {}
    void TerminalTypeAsked() override {}
    void RecordModeAgreed() override {}
    void RecordModeWithdrawn() override {}
    bool ContinueInNvt() override { return true; }
    bool StartTlsHandshake() override { return false; }
    void TlsNotOffered() override {}
    bool TelnetReadingStopped() const override { return false; }

    QByteArray stream;
    std::function<void()> onData;
};

void Feed(TelnetProtocol& telnet, const QByteArray& bytes)
{
    telnet.Receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
}

TEST(TelnetProtocolTest, AResetWhileAChunkIsParsedDropsTheRestOfTheChunk)
{
    StreamKeeper session;
    TelnetProtocol telnet(session);
    Feed(telnet, "abc");
    EXPECT_EQ(session.stream, "abc");

    // The first byte makes the session start a new connection (a send failed, the reconnect
    // needs no delay): what follows in the chunk came over the old one.
    session.stream.clear();
    session.onData = [&] {
        session.onData = nullptr;
        telnet.Reset();
    };
    Feed(telnet, "x\xFF\xFB\x01yz");
    EXPECT_EQ(session.stream, "x");
    EXPECT_FALSE(telnet.HostWillEcho()) << "the old connection's WILL ECHO is not taken";

    Feed(telnet, "next");
    EXPECT_EQ(session.stream, "xnext") << "the next chunk is read whole";
}

} // namespace
