#pragma once
// What the targets driving a session in record mode share (fuzz_tn3270_record, fuzz_5250_record):
// the input read as a model, a mode bit, a piece size and a run of records; the records given to
// one session straight in its HostData slot and to another as the host sends them, through the
// Telnet parser in pieces; and the check that both sessions end alike.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzModels.h"
#include "fuzz/FuzzSupport.h"
#include "testsupport/SessionTestSupport.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace fuzz {

// The first byte chooses the model (modulo their number) and the mode bit (0x10), the second the
// size of the pieces the Telnet parser gets (1 to 16); the rest is a run of records, each ended
// by IAC EOR (0xFF 0xEF).
struct RecordRun {
    Model model {};
    bool mode = false;
    qsizetype piece = 1;
    std::vector<QByteArray> records;
};

inline RecordRun readRecordRun(FuzzInput& input, std::span<const Model> models)
{
    RecordRun run;
    const std::uint8_t choice = input.byte();
    run.model = models[choice % models.size()];
    run.mode = (choice & 0x10) != 0;
    run.piece = 1 + input.byte() % 16;
    const QByteArray bytes = input.rest(4096);
    qsizetype from = 0;
    for (qsizetype end; (end = bytes.indexOf(QByteArray::fromHex("ffef"), from)) >= 0; from = end + 2)
        run.records.push_back(bytes.mid(from, end - from));
    run.records.push_back(bytes.mid(from));
    return run;
}

// How a session ended: what it sent, its screen and its cursor.
struct RecordOutcome {
    QByteArray sent;
    std::vector<ScreenCell> cells;
    int rows = 0;
    int columns = 0;
    int cursor = 0;
};

inline RecordOutcome outcome(sessiontest::TestSession& session)
{
    return {session.TakeSent(), session.Cells(), session.Rows(), session.Columns(),
            session.CursorAddress()};
}

// Each record straight in the session's HostData slot.
inline void feedDirect(sessiontest::TestSession& session, const std::vector<QByteArray>& records)
{
    const TerminalPersonality& personality = session.Personality();
    FUZZ_CHECK(personality.HostData != nullptr);
    for (const QByteArray& record : records) {
        personality.HostData(session, int(record.size()),
                             reinterpret_cast<const std::uint8_t*>(record.constData()));
        session.FlushOutput();
    }
}

// Each record straight in the session's HostData slot, as feedDirect gives them; what the
// session sent after each record, one entry per record.
inline std::vector<QByteArray> feedDirectEach(sessiontest::TestSession& session,
                                              const std::vector<QByteArray>& records)
{
    std::vector<QByteArray> answers;
    for (const QByteArray& record : records) {
        feedDirect(session, {record});
        answers.push_back(session.TakeSent());
    }
    return answers;
}

// The sequence numbers of the TN3270E RESPONSE records (data type 0x02) among what a session
// sent: records ended by IAC EOR, 0xFF undoubled.
inline std::vector<int> responseSequences(const QByteArray& sent)
{
    std::vector<int> sequences;
    QByteArray record;
    for (qsizetype at = 0; at < sent.size(); ++at) {
        if (std::uint8_t(sent[at]) != 0xFF || at + 1 == sent.size()) {
            record.append(sent[at]);
            continue;
        }
        const std::uint8_t next = std::uint8_t(sent[++at]);
        if (next == 0xFF) {
            record.append(char(0xFF));
        } else if (next == 0xEF) {
            if (record.size() >= 5 && record[0] == 0x02)
                sequences.push_back(std::uint8_t(record[3]) << 8 | std::uint8_t(record[4]));
            record.clear();
        }
    }
    return sequences;
}

// A TN3270E session with RESPONSES agreed answers a 3270-DATA or SCS-DATA record that asks for
// ALWAYS-RESPONSE with exactly one RESPONSE of its sequence number, and any record with at most
// one, never with another record's number.
inline void checkOneResponse(const QByteArray& record, const QByteArray& answers)
{
    const std::vector<int> sequences = responseSequences(answers);
    FUZZ_CHECK_MSG(sequences.size() <= 1, QStringLiteral("answers: ") + QString::fromLatin1(answers.toHex(' ')));
    if (record.size() < 5) {
        FUZZ_CHECK(sequences.empty());
        return;
    }
    const int sequence = std::uint8_t(record[3]) << 8 | std::uint8_t(record[4]);
    for (const int answered : sequences)
        FUZZ_CHECK(answered == sequence);
    const bool asks = (record[0] == 0x00 || record[0] == 0x01) && record[2] == 0x02;
    if (asks)
        FUZZ_CHECK_MSG(sequences.size() == 1,
                       QStringLiteral("record: ") + QString::fromLatin1(record.toHex(' '))
                           + QStringLiteral("\nanswers: ") + QString::fromLatin1(answers.toHex(' ')));
}

// The records as the host sends them (0xFF doubled, IAC EOR after each), in pieces of `piece`.
inline void feedThroughTelnet(sessiontest::TestSession& session,
                              const std::vector<QByteArray>& records, qsizetype piece)
{
    QByteArray stream;
    for (const QByteArray& record : records) {
        stream += QByteArray(record).replace("\xff", QByteArray("\xff\xff", 2));
        stream += QByteArray::fromHex("ffef");
    }
    for (qsizetype at = 0; at < stream.size(); at += piece)
        session.Receive(stream.mid(at, piece));
}

inline QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

// Both sessions sent the same answers and ended with the same screen and cursor.
inline void checkSameOutcome(const RecordOutcome& straight, const RecordOutcome& parsed)
{
    FUZZ_CHECK_MSG(parsed.sent == straight.sent, QStringLiteral("direct: ") + hex(straight.sent)
                                                      + QStringLiteral("\nparsed: ")
                                                      + hex(parsed.sent));
    FUZZ_CHECK(parsed.rows == straight.rows && parsed.columns == straight.columns);
    FUZZ_CHECK(parsed.cursor == straight.cursor);
    FUZZ_CHECK(parsed.cells.size() == straight.cells.size()
               && std::memcmp(parsed.cells.data(), straight.cells.data(),
                              parsed.cells.size() * sizeof(ScreenCell)) == 0);
}

} // namespace fuzz
