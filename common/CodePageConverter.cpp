#include "common/CodePageConverter.h"

#include "platform/Windows1252.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace {

bool isAnsiCodePage(unsigned codePage)
{
    return codePage == 0 || codePage == 1252;
}

// iconv's name of a Windows code page other than the ANSI one.
QByteArray iconvName(unsigned codePage)
{
    switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 10000: return "MACINTOSH";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    return "CP" + QByteArray::number(codePage);
}

// QString's own UTF-16, as iconv names it.
constexpr const char* kHostUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

using IconvHandle = std::unique_ptr<void, int (*)(iconv_t)>;

IconvHandle openIconv(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return IconvHandle(nullptr, iconv_close);
    return IconvHandle(cd, iconv_close);
}

// Makes room for at least `room` more bytes after the first `used` bytes of the output.
void reserveOutput(QByteArray& output, std::size_t used, std::size_t room)
{
    if (static_cast<std::size_t>(output.size()) - used < room)
        output.resize(static_cast<qsizetype>(used + room) + output.size());
}

// Runs iconv until the input is consumed or it stops at bad input, growing the output as iconv
// asks for room; returns 0 or iconv's errno. A null input flushes the converter's shift state.
int runIconv(iconv_t cd, char** in, std::size_t* inLeft, QByteArray& output, std::size_t& used)
{
    for (;;) {
        reserveOutput(output, used, 16);
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t result = iconv(cd, in, inLeft, &out, &outLeft);
        used = out - output.data();
        if (result != static_cast<std::size_t>(-1))
            return 0;
        if (errno != E2BIG)
            return errno;
    }
}

} // namespace

QByteArray CodePageConverter::toBytes(const QString& text, unsigned codePage)
{
    if (text.isEmpty())
        return QByteArray();
    if (isAnsiCodePage(codePage))
        return platform::encodeWindows1252(text);

    const IconvHandle cd = openIconv(iconvName(codePage).constData(), kHostUtf16);
    if (!cd)
        return QByteArray();
    QByteArray output(text.size() * 2 + 16, Qt::Uninitialized);
    std::size_t used = 0;
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    std::size_t inLeft = text.size() * sizeof(QChar);
    while (inLeft > 0 && runIconv(cd.get(), &in, &inLeft, output, used) != 0) {
        // EILSEQ: a character the code page lacks or a lone surrogate; EINVAL: a high surrogate
        // at the very end. Either way one character is replaced by the code page's '?'.
        const auto* unit = reinterpret_cast<const char16_t*>(in);
        std::size_t skip = sizeof(char16_t);
        if (inLeft >= 2 * sizeof(char16_t) && QChar::isHighSurrogate(unit[0])
            && QChar::isLowSurrogate(unit[1]))
            skip *= 2;
        in += skip;
        inLeft -= skip;
        char16_t question = u'?';
        char* questionIn = reinterpret_cast<char*>(&question);
        std::size_t questionLeft = sizeof question;
        runIconv(cd.get(), &questionIn, &questionLeft, output, used);
    }
    runIconv(cd.get(), nullptr, nullptr, output, used);
    output.resize(static_cast<qsizetype>(used));
    return output;
}

QString CodePageConverter::fromBytes(const QByteArray& bytes, unsigned codePage)
{
    if (bytes.isEmpty())
        return QString();
    if (isAnsiCodePage(codePage))
        return platform::decodeWindows1252(bytes);

    const IconvHandle cd = openIconv(kHostUtf16, iconvName(codePage).constData());
    if (!cd)
        return QString();
    QByteArray output(bytes.size() * 2 + 16, Qt::Uninitialized);
    std::size_t used = 0;
    char* in = const_cast<char*>(bytes.constData());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        const int error = runIconv(cd.get(), &in, &inLeft, output, used);
        if (error == 0)
            break;
        // EILSEQ: an invalid byte, skipped; EINVAL: an incomplete sequence at the end.
        const std::size_t skip = error == EILSEQ ? 1 : inLeft;
        in += skip;
        inLeft -= skip;
        const char16_t replacement = 0xFFFD;
        reserveOutput(output, used, sizeof replacement);
        std::memcpy(output.data() + used, &replacement, sizeof replacement);
        used += sizeof replacement;
    }
    runIconv(cd.get(), nullptr, nullptr, output, used);
    return QString(reinterpret_cast<const QChar*>(output.constData()),
                   static_cast<qsizetype>(used / sizeof(char16_t)));
}

bool CodePageConverter::isLeadByte(unsigned codePage, unsigned char byte)
{
    switch (codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}
