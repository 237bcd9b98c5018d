// The 5250 family's record handler (the HostData slot of a 5250 display or printer session),
// through a real session in record mode. The first byte chooses the model and whether Enhanced
// mode 1 is on; the rest is a run of records, each ended by IAC EOR (0xFF 0xEF). A "record" of
// one byte is a key the operator presses between the host's records instead: its value chooses
// System Request, Error Reset or Enter.
//
// Two sessions take the records: one gets each record straight in its HostData slot, the other
// gets the same records as the host sends them (0xFF doubled, IAC EOR after each) through the
// Telnet parser in pieces. Both must end with the same screen, cursor and answers; every answer
// is a whole record whose length field is right, the format table stays within the screen, and
// the cursor stays on it, whatever the records hold.
#include "fuzz/FuzzSessionBed.h"
#include "fuzz/RecordSessions.h"

#include "termora/engine/tn5250/Tn5250Family.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "testsupport/SessionTestSupport.h"

#include <iterator>
#include <vector>

namespace {

std::unique_ptr<sessiontest::TestSession> start(TerminalFamily family, bool enhanced)
{
    auto session = fuzz::sessionBed().MakeSession();
    session->Profile().TerminalOptions = enhanced ? termopt::EnhancedMode1 : 0;
    session->PretendConnected();
    session->InstallPersonality(session->CurrentFamily());
    // WILL/DO BINARY and END-OF-RECORD: record mode.
    session->Receive(QByteArray::fromHex("fffb00fffd00fffb19fffd19"));
    session->TakeSent();
    FUZZ_CHECK(session->CurrentFamily() == family);
    return session;
}

bool isKey(const QByteArray& record) { return record.size() == 1; }

void pressKey(sessiontest::TestSession& session, const QByteArray& record)
{
    static constexpr int kKeys[] = {Tn5250Family::KeySystemRequest, Tn5250Family::KeyErrorReset,
                                    Tn5250Family::KeyEnter};
    session.ExecuteKeyFunction(kKeys[std::uint8_t(record[0]) % std::size(kKeys)]);
    session.FlushOutput();
}

// The records between keys as `feed` gives them, each key pressed in its place.
template <typename Feed>
void feedWithKeys(sessiontest::TestSession& session, const std::vector<QByteArray>& records,
                  Feed feed)
{
    std::vector<QByteArray> run;
    for (const QByteArray& record : records) {
        if (!isKey(record)) {
            run.push_back(record);
            continue;
        }
        feed(run);
        run.clear();
        pressKey(session, record);
    }
    feed(run);
}

fuzz::RecordOutcome direct(TerminalFamily family, bool enhanced,
                          const std::vector<QByteArray>& records)
{
    auto session = start(family, enhanced);
    feedWithKeys(*session, records,
                 [&](const std::vector<QByteArray>& run) { fuzz::feedDirect(*session, run); });
    fuzz::RecordOutcome result = fuzz::outcome(*session);
    const FormatTable5250& table = session->Tn5250().State().table;
    const int screen = result.rows * result.columns;
    FUZZ_CHECK(table.FieldCount() <= FormatTable5250::kMaxFields);
    for (const FieldEntry5250& field : table.fields)
        FUZZ_CHECK(field.first >= 0 && field.first <= field.last && field.last < screen);
    return result;
}

fuzz::RecordOutcome throughTelnet(TerminalFamily family, bool enhanced,
                                 const std::vector<QByteArray>& records, qsizetype piece)
{
    auto session = start(family, enhanced);
    feedWithKeys(*session, records, [&](const std::vector<QByteArray>& run) {
        fuzz::feedThroughTelnet(*session, run, piece);
    });
    return fuzz::outcome(*session);
}

// Every answer, IAC doubling removed, is a record whose length field counts it (a Cancel Invite
// echo carries the host's record type, so only the length is checked).
void checkAnswers(const QByteArray& sent)
{
    qsizetype at = 0;
    while (at < sent.size()) {
        QByteArray record;
        qsizetype i = at;
        for (; i < sent.size(); ++i) {
            if (sent[i] == '\xff' && i + 1 < sent.size()) {
                if (sent[i + 1] == '\xff') {
                    record.append('\xff');
                    ++i;
                    continue;
                }
                if (sent[i + 1] == '\xef')
                    break;
            }
            record.append(sent[i]);
        }
        FUZZ_CHECK_MSG(i + 1 < sent.size(), fuzz::hex(sent));
        FUZZ_CHECK_MSG(record.size() >= 10
                           && ((std::uint8_t(record[0]) << 8) | std::uint8_t(record[1]))
                                  == record.size(),
                       fuzz::hex(record));
        at = i + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static constexpr fuzz::Model kModels[] = {
        {kFamily5250, 24, 80}, {kFamily5250, 27, 132}, {kFamily5250Printer, 24, 80},
    };
    const fuzz::RecordRun run = fuzz::readRecordRun(input, kModels);
    const bool enhanced = run.mode;
    fuzz::useModel(run.model);

    const fuzz::RecordOutcome straight = direct(run.model.family, enhanced, run.records);
    const fuzz::RecordOutcome parsed = throughTelnet(run.model.family, enhanced, run.records,
                                                     run.piece);
    fuzz::checkSameOutcome(straight, parsed);
    checkAnswers(straight.sent);

    const int screen = straight.rows * straight.columns;
    FUZZ_CHECK(int(straight.cells.size()) >= screen);
    FUZZ_CHECK(straight.cursor >= 0 && straight.cursor < screen);
    return 0;
}
