// The SCS printer data interpreter. The first three bytes choose the job's page format (columns,
// lines per page, indent) and the fourth its transparent-data flags; the rest is the data a host
// sends to a printer session.
//
// Whatever the data holds, the translation ends, either refuses the data or stays within its
// bound (a fixed allowance plus a small multiple of the input), and gives the same result for the
// same data, whether it is translated whole or in blocks (cut in half, or in pieces of 7 bytes).
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "common/CTermoraCodePage.h"
#include "common/printing/CPrinterThreadSCS.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/ScsInterpreter.h"

#include <algorithm>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    static const CTermoraCodePage codePage;
    fuzz::FuzzInput input(data, size);
    ScsPageDefaults defaults;
    defaults.columns = static_cast<int>(input.byte());
    defaults.linesPerPage = static_cast<int>(input.byte());
    defaults.indent = static_cast<int>(input.below(16));
    const unsigned choice = input.below(4);
    std::uint32_t flags = 0;
    if (choice & 1)
        flags |= PrinterJobFlags::ScsDropTransparent;
    if (choice & 2)
        flags |= PrinterJobFlags::ScsPassTransparent;
    const QByteArray scs = input.rest();

    const std::optional<QByteArray> text =
        CPrinterThreadSCS::InterpretScsData(scs, defaults, flags, codePage);
    // Data that would give more is refused rather than translated: a megabyte for any job, and
    // eight bytes of text for each byte beyond that.
    constexpr qsizetype kFixedAllowance = 1024 * 1024;
    constexpr qsizetype kMostPerByte = 8;
    if (text) {
        FUZZ_CHECK_MSG(text->size() <= kFixedAllowance + scs.size() * kMostPerByte,
                       QStringLiteral("%1 bytes gave %2").arg(scs.size()).arg(text->size()));
    }
    FUZZ_CHECK(CPrinterThreadSCS::InterpretScsData(scs, defaults, flags, codePage) == text);

    ScsInterpreter interpreter(defaults, flags, codePage);
    for (const qsizetype piece : {std::max<qsizetype>(1, scs.size() / 2), qsizetype{7}}) {
        interpreter.Start(scs.size());
        QByteArray blocks;
        int failed = 0;
        for (qsizetype at = 0; failed == 0 && at <= scs.size(); at += piece) {
            const qsizetype count = std::min(piece, scs.size() - at);
            failed = interpreter.Translate(QByteArrayView(scs).sliced(at, count),
                                           at + piece > scs.size(), blocks);
        }
        FUZZ_CHECK_MSG(failed == 0 ? text && blocks == *text : !text,
                       QStringLiteral("blocks of %1 bytes differ").arg(piece));
    }
    return 0;
}
