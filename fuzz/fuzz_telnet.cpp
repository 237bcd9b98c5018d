// The Telnet parser of a session, through its public calls only. The first byte chooses the
// terminal model (a 3270 or 5250 session starts in NVT, as a real one does, until the host agrees
// to record mode), the second the size of the pieces; the rest is what the host sends.
//
// Three sessions take the bytes: one as a single chunk, one in pieces, and one as a single chunk
// from which every subnegotiation of an option the session does not know (50 to 254), with its
// IAC SE, has been cut. A parser keeps its place across chunks, and a subnegotiation it does not
// know leaves no trace, so all three must end with the same screen, the same cursor and the same
// bytes sent to the host. A session that is marked for closing gets nothing more, as the document
// closes it.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzModels.h"
#include "fuzz/FuzzSessionBed.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelTexts.h"

#include "testsupport/SessionTestSupport.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/model/TerminalFamilies.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using telnet::IAC;
using telnet::SB;
using telnet::SE;

bool unknownOption(std::uint8_t option) { return option >= 50 && option <= 254; }

// The end of the subnegotiation that starts at `start` (IAC SB), after its IAC SE; -1 when it
// does not end, or holds an IAC that is neither doubled nor the IAC of IAC SE.
qsizetype subnegotiationEnd(const QByteArray& bytes, qsizetype start)
{
    const auto at = [&](qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); };
    for (qsizetype i = start + 3; i + 1 < bytes.size(); ++i) {
        if (at(i) != IAC)
            continue;
        if (at(i + 1) == IAC)
            ++i;
        else if (at(i + 1) == SE)
            return i + 2;
        else
            return -1;
    }
    return -1;
}

// The bytes without the subnegotiations of unknown options. Where the command structure becomes
// unclear (a subnegotiation that does not end cleanly), the rest is kept as it is.
QByteArray withoutUnknownSubnegotiations(const QByteArray& bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); };
    QByteArray result;
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (at(i) != IAC || i + 1 >= bytes.size()) {
            result.append(bytes[i++]);
            continue;
        }
        const std::uint8_t command = at(i + 1);
        qsizetype length = 2;
        if (command >= telnet::WILL && command <= telnet::DONT) {
            length = 3;
        } else if (command == SB) {
            const qsizetype end = i + 2 < bytes.size() ? subnegotiationEnd(bytes, i) : -1;
            if (end < 0)
                return result + bytes.mid(i);
            if (unknownOption(at(i + 2))) {
                i = end;
                continue;
            }
            length = end - i;
        }
        result.append(bytes.mid(i, length));
        i += length;
    }
    return result;
}

struct Result {
    QByteArray sent;
    std::vector<ScreenCell> cells;
    int cursor = 0;
    bool closing = false;
    int messageBoxes = 0;
};

Result run(const QByteArray& bytes, qsizetype piece)
{
    auto session = fuzz::sessionBed().MakeSession();
    session->PretendConnected();
    // As a real session: the family the session is in now (NVT until the host agrees to record
    // mode), never the record family it asks for.
    session->InstallPersonality(session->CurrentFamily());
    fuzz::resetMessageBoxCount();
    for (qsizetype at = 0; at < bytes.size() && !session->IsMarkedForClosing(); at += piece)
        session->Receive(bytes.mid(at, piece));
    return {session->TakeSent(), session->Cells(), session->CursorAddress(),
            session->IsMarkedForClosing(), fuzz::messageBoxCount()};
}

bool sameScreen(const Result& a, const Result& b)
{
    return a.cursor == b.cursor && a.cells.size() == b.cells.size()
        && std::memcmp(a.cells.data(), b.cells.data(), a.cells.size() * sizeof(ScreenCell)) == 0;
}

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static constexpr fuzz::Model kModels[] = {
        {kFamilyNvt, 24, 80},  {kFamilyAnsi, 25, 80},  {kFamilyVt100, 24, 80},
        {kFamilyVt220, 24, 132}, {kFamily3278, 24, 80}, {kFamily3279, 32, 80},
        {kFamily5250, 24, 80},
    };
    const fuzz::Model& model = kModels[input.below(std::size(kModels))];
    const qsizetype piece = 1 + input.byte() % 16;
    const QByteArray bytes = input.rest(4096);
    fuzz::useModel(model);

    const Result whole = run(bytes, bytes.size() + 1);
    const Result pieces = run(bytes, piece);
    FUZZ_CHECK_MSG(pieces.sent == whole.sent,
                   QStringLiteral("whole: ") + hex(whole.sent) + QStringLiteral("\npieces: ")
                       + hex(pieces.sent));
    FUZZ_CHECK(sameScreen(pieces, whole));
    FUZZ_CHECK(pieces.closing == whole.closing);
    // The cursor stays on the screen, whatever the host sends.
    FUZZ_CHECK(whole.cursor >= 0 && whole.cursor < std::max<int>(1, int(whole.cells.size())));
    FUZZ_CHECK(pieces.messageBoxes == whole.messageBoxes);

    const QByteArray known = withoutUnknownSubnegotiations(bytes);
    if (known != bytes) {
        const Result cut = run(known, known.size() + 1);
        FUZZ_CHECK_MSG(cut.sent == whole.sent, QStringLiteral("with: ") + hex(whole.sent)
                                                   + QStringLiteral("\nwithout: ")
                                                   + hex(cut.sent));
        FUZZ_CHECK(sameScreen(cut, whole));
    }
    return 0;
}
