// UTF-8 job text as the print paths read it: the first byte cuts the data into blocks of
// 1 to 256 bytes, the rest is the file. However it is cut, the UTF-16 text is the same as the
// file decoded whole (an initial byte order mark dropped, a bad byte U+FFFD), of an even size.
// A file of valid UTF-8 gives its own characters.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "common/printing/Utf8TextTranslator.h"

#include <QStringDecoder>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const qsizetype blockSize = qsizetype(input.byte()) + 1;
    const QByteArray file = input.rest();

    Utf8TextTranslator translator;
    translator.Start(file.size());
    QByteArray out;
    qsizetype at = 0;
    do {
        const QByteArrayView block =
            QByteArrayView(file).sliced(at, std::min(blockSize, file.size() - at));
        at += block.size();
        FUZZ_CHECK(translator.Translate(block, at >= file.size(), out) == 0);
    } while (at < file.size());

    FUZZ_CHECK(out.size() % 2 == 0);
    const QString expected = Utf8TextTranslator::Decode(file, true);
    FUZZ_CHECK(out.size() == expected.size() * 2);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char16_t c = char16_t(std::uint8_t(out[2 * i]) | std::uint8_t(out[2 * i + 1]) << 8);
        FUZZ_CHECK(c == expected[i].unicode());
    }
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString valid = strict.decode(file);
    // (That decoder skips an initial byte order mark itself.)
    if (!strict.hasError())
        FUZZ_CHECK(valid == expected);
    return 0;
}
