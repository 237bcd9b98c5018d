#include "spoolex/LpdNames.h"

#include "platform/Windows1252.h"

namespace lpd {

namespace {

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

} // namespace

bool IsSafeSpoolName(QStringView name)
{
    if (name.isEmpty() || name.contains(u"..") || name.size() > kMaxLineLength)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || isControl(c))
            return false;
    }
    return true;
}

bool IsValidQueueName(QStringView name)
{
    if (!IsSafeSpoolName(name))
        return false;
    for (const QChar c : name) {
        if (c == u':' || c.isSpace())
            return false;
    }
    return true;
}

std::optional<std::int64_t> ParseByteCount(QStringView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

int JobNumberOfName(QStringView name)
{
    int number = 0;
    for (qsizetype i = 3; i < 6 && i < name.size(); ++i) {
        const QChar c = name[i];
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

QString EscapeForLog(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c))
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), c.unicode() > 0xFF ? 4 : 2, 16,
                                                    QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString FromWire(QByteArrayView bytes)
{
    return platform::decodeWindows1252(bytes);
}

QByteArray ToWire(QStringView text)
{
    return platform::encodeWindows1252(text);
}

} // namespace lpd
