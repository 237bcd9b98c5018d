// The 3270 family's record handler (the HostData slot of a 3278/3279 session), through a real
// session in record mode. The first byte chooses the model and whether TN3270E with BIND-IMAGE
// and RESPONSES was agreed; the rest is a run of records, each ended by IAC EOR (0xFF 0xEF).
//
// Two sessions take the records: one gets each record straight in its HostData slot, the other
// gets the same records as the host sends them (0xFF doubled, IAC EOR after each) through the
// Telnet parser in pieces. Both must end with the same screen, cursor and answers; the buffer
// holds the screen, whose sizes a BIND image can at most make 255, and the cursor stays on it,
// whatever the records hold.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzModels.h"
#include "fuzz/FuzzSessionBed.h"
#include "fuzz/FuzzSupport.h"

#include "testsupport/SessionTestSupport.h"
#include "termora/model/TerminalFamilies.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Result {
    QByteArray sent;
    std::vector<ScreenCell> cells;
    int rows = 0;
    int columns = 0;
    int cursor = 0;
};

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

Result finish(sessiontest::TestSession& session)
{
    return {session.TakeSent(), session.Cells(), session.Rows(), session.Columns(),
            session.CursorAddress()};
}

Result direct(TerminalFamily family, bool tn3270e, const std::vector<QByteArray>& records)
{
    auto session = start(family, tn3270e);
    const TerminalPersonality& personality = session->Personality();
    FUZZ_CHECK(personality.HostData != nullptr);
    for (const QByteArray& record : records) {
        (session.get()->*personality.HostData)(
            int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
        session->FlushOutput();
    }
    return finish(*session);
}

Result throughTelnet(TerminalFamily family, bool tn3270e, const std::vector<QByteArray>& records,
                     qsizetype piece)
{
    auto session = start(family, tn3270e);
    QByteArray stream;
    for (const QByteArray& record : records) {
        stream += QByteArray(record).replace("\xff", QByteArray("\xff\xff", 2));
        stream += QByteArray::fromHex("ffef");
    }
    for (qsizetype at = 0; at < stream.size(); at += piece)
        session->Receive(stream.mid(at, piece));
    return finish(*session);
}

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static constexpr fuzz::Model kModels[] = {
        {kFamily3278, 24, 80}, {kFamily3279, 32, 80}, {kFamily3279, 43, 80}, {kFamily3279, 27, 132},
    };
    const std::uint8_t choice = input.byte();
    const fuzz::Model& model = kModels[choice % std::size(kModels)];
    const bool tn3270e = (choice & 0x10) != 0;
    const qsizetype piece = 1 + input.byte() % 16;
    const QByteArray bytes = input.rest(4096);
    fuzz::useModel(model);

    std::vector<QByteArray> records;
    qsizetype from = 0;
    for (qsizetype end; (end = bytes.indexOf(QByteArray::fromHex("ffef"), from)) >= 0; from = end + 2)
        records.push_back(bytes.mid(from, end - from));
    records.push_back(bytes.mid(from));

    const Result straight = direct(model.family, tn3270e, records);
    const Result parsed = throughTelnet(model.family, tn3270e, records, piece);
    FUZZ_CHECK_MSG(parsed.sent == straight.sent, QStringLiteral("direct: ") + hex(straight.sent)
                                                      + QStringLiteral("\nparsed: ")
                                                      + hex(parsed.sent));
    FUZZ_CHECK(parsed.rows == straight.rows && parsed.columns == straight.columns);
    FUZZ_CHECK(parsed.cursor == straight.cursor);
    FUZZ_CHECK(parsed.cells.size() == straight.cells.size()
               && std::memcmp(parsed.cells.data(), straight.cells.data(),
                              parsed.cells.size() * sizeof(ScreenCell)) == 0);

    const int screen = straight.rows * straight.columns;
    // A BIND image gives rows and columns in one byte each.
    FUZZ_CHECK(straight.rows > 0 && straight.rows <= 255);
    FUZZ_CHECK(straight.columns > 0 && straight.columns <= 255);
    FUZZ_CHECK(int(straight.cells.size()) >= screen);
    FUZZ_CHECK(straight.cursor >= 0 && straight.cursor < screen);
    return 0;
}
