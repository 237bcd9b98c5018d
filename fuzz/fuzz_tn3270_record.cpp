// The 3270 family's record handler (the HostData slot of a 3278/3279 session), through a real
// session in record mode. The first byte chooses the model and whether TN3270E with BIND-IMAGE
// and RESPONSES was agreed; the rest is a run of records, each ended by IAC EOR (0xFF 0xEF).
//
// Two sessions take the records: one gets each record straight in its HostData slot, the other
// gets the same records as the host sends them (0xFF doubled, IAC EOR after each) through the
// Telnet parser in pieces. Both must end with the same screen, cursor and answers; the buffer
// holds the screen, whose sizes a BIND image can at most make 255, and the cursor stays on it,
// whatever the records hold. With TN3270E every 3270-DATA record that asks for a response gets
// exactly one, and no record more than one.
#include "fuzz/FuzzSessionBed.h"
#include "fuzz/RecordSessions.h"

#include "testsupport/SessionTestSupport.h"
#include "termora/model/TerminalFamilies.h"

#include <algorithm>
#include <vector>

namespace {

// What a host sends to take a session into record mode, with or without TN3270E.
QByteArray negotiation(bool tn3270e)
{
    if (!tn3270e)
        return QByteArray::fromHex("fffb00fffd00fffb19fffd19");
    return QByteArray::fromHex("fffd28" "fffa280802fff0" "fffa280204")
        + QByteArrayLiteral("IBM-3279-2-E") + QByteArray::fromHex("fff0" "fffa2803070002fff0");
}

std::unique_ptr<sessiontest::TestSession> start(TerminalFamily family, bool tn3270e)
{
    auto session = fuzz::sessionBed().MakeSession();
    session->PretendConnected();
    session->InstallPersonality(session->CurrentFamily());
    session->Receive(negotiation(tn3270e));
    session->TakeSent();
    FUZZ_CHECK(session->CurrentFamily() == family);
    return session;
}

fuzz::RecordOutcome direct(TerminalFamily family, bool tn3270e,
                          const std::vector<QByteArray>& records)
{
    auto session = start(family, tn3270e);
    const std::vector<QByteArray> answers = fuzz::feedDirectEach(*session, records);
    QByteArray sent;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (tn3270e)
            fuzz::checkOneResponse(records[i], answers[i]);
        sent += answers[i];
    }
    fuzz::RecordOutcome result = fuzz::outcome(*session);
    result.sent.prepend(sent);
    return result;
}

fuzz::RecordOutcome throughTelnet(TerminalFamily family, bool tn3270e,
                                 const std::vector<QByteArray>& records, qsizetype piece)
{
    auto session = start(family, tn3270e);
    fuzz::feedThroughTelnet(*session, records, piece);
    return fuzz::outcome(*session);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static constexpr fuzz::Model kModels[] = {
        {kFamily3278, 24, 80}, {kFamily3279, 32, 80}, {kFamily3279, 43, 80}, {kFamily3279, 27, 132},
    };
    const fuzz::RecordRun run = fuzz::readRecordRun(input, kModels);
    const bool tn3270e = run.mode;
    fuzz::useModel(run.model);

    const fuzz::RecordOutcome straight = direct(run.model.family, tn3270e, run.records);
    const fuzz::RecordOutcome parsed = throughTelnet(run.model.family, tn3270e, run.records,
                                                     run.piece);
    fuzz::checkSameOutcome(straight, parsed);

    const int screen = straight.rows * straight.columns;
    // A BIND image gives rows and columns in one byte each.
    FUZZ_CHECK(straight.rows > 0 && straight.rows <= 255);
    FUZZ_CHECK(straight.columns > 0 && straight.columns <= 255);
    FUZZ_CHECK(int(straight.cells.size()) >= screen);
    FUZZ_CHECK(straight.cursor >= 0 && straight.cursor < screen);
    return 0;
}
