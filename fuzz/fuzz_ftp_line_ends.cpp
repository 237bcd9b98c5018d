// Text transfers' line ends over bytes from a server or a file. The first byte is the size of the
// pieces the bytes come in; the rest is the data.
//
// Whatever the pieces, both directions give what the whole data gives at once; what goes to the
// wire holds no LF without its CR; and what arrives from the wire keeps every byte that is not
// the CR of a CR LF.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/transfer/TextLineEnds.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const qsizetype piece = qsizetype(input.byte() % 16) + 1;
    const QByteArray bytes = input.rest(1 << 16);

    TextLineEnds wholeEnds;
    QByteArray local = wholeEnds.ToLocal(bytes.constData(), bytes.size());
    local += wholeEnds.FinishLocal();
    wholeEnds.Reset();
    const QByteArray wire = wholeEnds.ToNetwork(bytes.constData(), bytes.size());

    TextLineEnds pieceEnds;
    QByteArray localInPieces, wireInPieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        localInPieces += pieceEnds.ToLocal(bytes.constData() + at, std::min(piece, bytes.size() - at));
    localInPieces += pieceEnds.FinishLocal();
    pieceEnds.Reset();
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        wireInPieces += pieceEnds.ToNetwork(bytes.constData() + at, std::min(piece, bytes.size() - at));
    FUZZ_CHECK(localInPieces == local);
    FUZZ_CHECK(wireInPieces == wire);

    for (qsizetype i = 0; i < wire.size(); ++i)
        FUZZ_CHECK(wire[i] != '\n' || (i > 0 && wire[i - 1] == '\r'));
    QByteArray expected = bytes;
    expected.replace("\r\n", "\n");
    FUZZ_CHECK(local == expected);
    return 0;
}
