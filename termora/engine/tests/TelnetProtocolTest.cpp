/*
 * Checks TelnetProtocol by feeding it raw wire bytes and comparing what it hands back through
 * TelnetEvents. One keeper gathers the plain character stream; the other, derived from it, reports
 * record mode and gathers records. Their remaining callbacks do nothing or give fixed answers. The
 * first test resets the protocol from inside a delivery, and the second replays the same wires
 * under many chunk boundaries.
 */
#include "termora/engine/telnet/TelnetProtocol.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The Telnet layer alone, with a session that only keeps the character stream it is given.
class StreamKeeper : public TelnetEvents
{
public:
    TelnetSettings CurrentTelnetSettings() const override { return {}; }
    void QueueTelnetOutput(const std::uint8_t*, int) override {}
    void FlushTelnetOutput() override {}
    bool InRecordMode() const override { return false; }
    // Takes one byte per call and reports that count, so "abc" reaches the stream in full only if
    // the protocol offers the untaken bytes again. This also lets a test step in between two bytes
    // of one chunk.
    int DeliverStream(const std::uint8_t* bytes, int count) override
    {
        stream.append(reinterpret_cast<const char*>(bytes), 1);
        // Runs while Receive is still on the stack, so whatever the callback does to the protocol
        // happens in mid-parse.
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

// The Telnet layer alone, in record mode, with a session that keeps the records it is given.
class RecordKeeper : public StreamKeeper
{
public:
    bool InRecordMode() const override { return true; }
    void DeliverRecord(const std::uint8_t* bytes, int count) override
    {
        // The QByteArray constructor copies the bytes, so a kept record does not depend on the
        // caller's buffer.
        records.emplace_back(reinterpret_cast<const char*>(bytes), count);
    }

    std::vector<QByteArray> records;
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
    // The stream was not cleared after the reset, hence the leading x.
    EXPECT_EQ(session.stream, "xnext") << "the next chunk is read whole";
}

TEST(TelnetProtocolTest, RecordsComeWholeWhereverTheChunksEnd)
{
    // A doubled 0xFF is one data byte and 0xFF 0xEF ends a record: z FF FF FF EF gives z FF.
    // Literals are split before c, d or b because a hex escape would swallow those letters as
    // digits.
    const struct
    {
        const char* name;
        QByteArray wire;
        std::vector<QByteArray> records;
    } cases[] = {
        {"a doubled 0xFF inside", QByteArray("ab\xFF\xFF" "cd\xFF\xEF"), {QByteArray("ab\xFF" "cd")}},
        {"doubled 0xFF bytes first and in a row",
         QByteArray("\xFF\xFF\xFF\xFFx\xFF\xFF\xFF\xFF\xFF\xFFy\xFF\xEF"),
         {QByteArray("\xFF\xFFx\xFF\xFF\xFFy")}},
        {"a doubled 0xFF last", QByteArray("z\xFF\xFF\xFF\xEF"), {QByteArray("z\xFF")}},
        {"a command inside is no data", QByteArray("a\xFF\xF1" "b\xFF\xEF"), {QByteArray("ab")}},
        {"two records", QByteArray("r1\xFF\xEFr2\xFF\xFF\xFF\xEF"),
         {QByteArray("r1"), QByteArray("r2\xFF")}},
    };
    const QByteArray willEor("\xFF\xFB\x19");
    for (const auto& c : cases) {
        // Whole, cut in two at every place, and a byte at a time.
        std::vector<std::vector<QByteArray>> cuts;
        // Both ends are included, giving the whole wire beside an empty chunk. In the first case,
        // cut 3 parts the doubled 0xFF and cut 7 parts 0xFF from 0xEF.
        for (qsizetype at = 0; at <= c.wire.size(); ++at)
            cuts.push_back({c.wire.left(at), c.wire.mid(at)});
        std::vector<QByteArray> bytes;
        for (const char byte : c.wire)
            bytes.emplace_back(1, byte);
        cuts.push_back(bytes);
        for (const auto& chunks : cuts) {
            SCOPED_TRACE(testing::Message() << c.name << ", first chunk " << chunks[0].size()
                                            << " of " << chunks.size());
            // A new pair for each chunking keeps records and half-parsed state from carrying over,
            // so the option must be offered again.
            RecordKeeper session;
            TelnetProtocol telnet(session);
            Feed(telnet, willEor);
            for (const QByteArray& chunk : chunks)
                if (!chunk.isEmpty())
                    Feed(telnet, chunk);
            EXPECT_EQ(session.records, c.records);
        }
    }
}

} // namespace
