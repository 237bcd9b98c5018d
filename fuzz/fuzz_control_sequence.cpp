// The text form of VT control sequences (keyboard maps store them so): a text that parses formats
// back to a text that parses to the same bytes, and the text of any bytes of a length a sequence
// can have parses back to those bytes, through the byte and the wide parser alike.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelTexts.h"

#include "termora/model/CTermoraStatic.h"

#include <QString>

namespace {

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

void checkRoundTrip(const QByteArray& sequence)
{
    const QString text = CTermoraStatic::FormatControlSequence(sequence);
    const std::optional<QByteArray> narrow =
        CTermoraStatic::ParseControlSequence(QByteArrayView(text.toLatin1()));
    FUZZ_CHECK_MSG(narrow && *narrow == sequence, hex(sequence) + QStringLiteral(" -> ") + text);
    const std::optional<QByteArray> wide = CTermoraStatic::ParseControlSequence(QStringView(text));
    FUZZ_CHECK_MSG(wide && *wide == sequence, hex(sequence) + QStringLiteral(" -> ") + text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    fuzz::installModelTexts();
    const QByteArray input = fuzz::bytes(data, size);

    const std::optional<QByteArray> parsed = CTermoraStatic::ParseControlSequence(
        QByteArrayView(input));
    if (parsed) {
        FUZZ_CHECK(parsed->size() <= CTermoraStatic::kMaxControlSequenceLength);
        checkRoundTrip(*parsed);
    }
    checkRoundTrip(input.left(CTermoraStatic::kMaxControlSequenceLength));
    return 0;
}
