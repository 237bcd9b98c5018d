/*
 * Walks the format once from left to right, copying plain text and reading each directive into a
 * Directive before its field is built. Arguments are taken strictly in order, and a '*' uses one
 * up before the converted value does. FormatArg turns its value into the kind the conversion
 * wants. integerField and pad then lay out integers, characters and texts, while realField leaves
 * the layout of real numbers to snprintf.
 */
#include "common/FormatString.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

std::int64_t FormatArg::toSigned() const
{
    switch (m_kind) {
    case Kind::Signed: return m_signed;
    case Kind::Unsigned: return static_cast<std::int64_t>(m_unsigned);
    case Kind::Real:
        // Out-of-range doubles clamp instead of converting (which C++ leaves undefined).
        if (!std::isfinite(m_real))
            return 0;
        // The limit lies a little below 2^63 (about 9.223e18), so the cast at the end only meets
        // values that fit.
        if (m_real >= 9.2e18)
            return INT64_MAX;
        if (m_real <= -9.2e18)
            return INT64_MIN;
        return static_cast<std::int64_t>(m_real);
    case Kind::Text: break;
    }
    return 0;
}

std::uint64_t FormatArg::toUnsigned() const
{
    switch (m_kind) {
    case Kind::Signed: return static_cast<std::uint64_t>(m_signed);
    case Kind::Unsigned: return m_unsigned;
    // Goes through toSigned because casting a negative double straight to an unsigned type is
    // undefined; -1.0 becomes -1 and then wraps to 2^64 - 1.
    case Kind::Real: return std::isfinite(m_real) ? static_cast<std::uint64_t>(toSigned()) : 0;
    case Kind::Text: break;
    }
    return 0;
}

double FormatArg::toReal() const
{
    switch (m_kind) {
    case Kind::Signed: return static_cast<double>(m_signed);
    case Kind::Unsigned: return static_cast<double>(m_unsigned);
    case Kind::Real: return m_real;
    case Kind::Text: break;
    }
    return 0;
}

QString FormatArg::toText() const
{
    switch (m_kind) {
    case Kind::Signed: return QString::number(m_signed);
    case Kind::Unsigned: return QString::number(m_unsigned);
    // Six significant digits, the default of QString::number: 1234567.0 reads "1.23457e+06".
    case Kind::Real: return QString::number(m_real);
    case Kind::Text: break;
    }
    return m_text;
}

namespace {

// The part of a directive between '%' and the length modifiers. A width of 0 asks for no padding.
struct Directive
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1; // -1: none
};

// Pads a converted field to the directive's width.
QString pad(const QString& body, const Directive& d, bool numeric)
{
    // The width is a minimum, so a longer body is never cut.
    if (body.size() >= d.width)
        return body;
    const qsizetype fill = d.width - body.size();
    // Tested before the zero flag, since zeros added on the right would change the number.
    if (d.left)
        return body + QString(fill, u' ');
    if (d.zero && numeric) {
        // Zeros go after the sign and the 0x prefix.
        qsizetype at = 0;
        if (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' '))
            at = 1;
        // For "0x1f" at width 8, at is 2 and fill is 4, which gives "0x00001f"; "-42" at width 6
        // gives "-00042".
        if (body.mid(at, 2).compare(u"0x", Qt::CaseInsensitive) == 0)
            at += 2;
        return body.left(at) + QString(fill, u'0') + body.mid(at);
    }
    return QString(fill, u' ') + body;
}

// Takes the sign apart from the magnitude, so that INT64_MIN, which has no positive counterpart in
// 64 signed bits, prints correctly. The steps build on each other: precision zeros, then the
// prefix, then the width. "%+08.3d" with 5 makes "005", then "+005", then four blanks before it.
QString integerField(const Directive& d, bool negative, std::uint64_t magnitude, int base,
                     bool upper, bool isSigned, char conversion)
{
    QString digits = QString::number(magnitude, base);
    if (upper)
        digits = digits.toUpper();
    if (d.precision >= 0) {
        // A zero with precision 0 has no digits at all; only a sign and the padding can remain.
        if (d.precision == 0 && magnitude == 0)
            digits.clear();
        else if (digits.size() < d.precision)
            digits.prepend(QString(d.precision - digits.size(), u'0'));
    }
    QString prefix;
    if (isSigned) {
        if (negative)
            prefix = u"-"_qs;
        else if (d.plus)
            prefix = u"+"_qs;
        else if (d.space)
            prefix = u" "_qs;
    }
    // Zero gets no 0x. An octal number that the precision has already given a leading zero gets no
    // second one.
    if (d.alternate && magnitude != 0) {
        if (conversion == 'x')
            prefix += u"0x"_qs;
        else if (conversion == 'X')
            prefix += u"0X"_qs;
        else if (conversion == 'o' && !digits.startsWith(u'0'))
            digits.prepend(u'0');
    }
    Directive padding = d;
    if (d.precision >= 0)
        padding.zero = false; // as in C: a precision turns the 0 flag off for integers
    return pad(prefix + digits, padding, true);
}

// Rebuilds the directive as a C pattern and lets snprintf do sign, padding and rounding. Each flag
// is written at most once, so the longest pattern takes 11 characters with its end mark and fits
// the array. Width and precision are passed as arguments through the two '*'.
QString realField(const Directive& d, double value, char conversion)
{
    char pattern[32];
    char* p = pattern;
    *p++ = '%';
    if (d.left)
        *p++ = '-';
    if (d.plus)
        *p++ = '+';
    if (d.space)
        *p++ = ' ';
    if (d.zero)
        *p++ = '0';
    if (d.alternate)
        *p++ = '#';
    *p++ = '*';
    *p++ = '.';
    *p++ = '*';
    *p++ = conversion;
    *p = 0;
    const int precision = d.precision >= 0 ? d.precision : 6;
    const int width = d.width;
    // This first call only measures. The count leaves out the closing NUL, hence the extra byte in
    // the buffer for the second call.
    const int needed = std::snprintf(nullptr, 0, pattern, width, precision, value);
    if (needed <= 0)
        return QString();
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::snprintf(buffer.data(), buffer.size(), pattern, width, precision, value);
    return QString::fromLatin1(buffer.data(), needed);
}

// Bounds the field one directive can ask for and keeps the digit loops within an int: the largest
// value before clamping is 4096 * 10 + 9.
constexpr int kMaxField = 4096; // widths and precisions beyond this are clamped

// The conversions that take an argument; any other directive is copied as it stands.
constexpr char kConversions[] = "diuoxXcCsSfFeEgG";

} // namespace

QString FormatStringList(QStringView format, std::initializer_list<FormatArg> args)
{
    QString out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    // Hands out the next argument, or null once the list is used up; every caller has to test for
    // null.
    auto take = [&]() -> const FormatArg* { return next != args.end() ? &*next++ : nullptr; };

    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        // Remembers where the '%' stands, so that an unfinished or unknown directive can be copied
        // from there.
        const qsizetype start = i++;
        if (i < n && format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // Flags may come in any order and repeat. A '0' here is a flag, not part of the width:
        // "%05d" gives zero and width 5.
        Directive d;
        for (; i < n; ++i) {
            const char16_t f = format[i].unicode();
            if (f == u'-')
                d.left = true;
            else if (f == u'+')
                d.plus = true;
            else if (f == u' ')
                d.space = true;
            else if (f == u'0')
                d.zero = true;
            else if (f == u'#')
                d.alternate = true;
            else
                break;
        }
        if (i < n && format[i] == u'*') {
            const FormatArg* a = take();
            const std::int64_t w = a ? a->toSigned() : 0;
            // A negative width from an argument means left alignment: -10 gives left and width 10.
            // The comparison with -kMaxField comes before the negation, so INT64_MIN is never
            // negated and the result fits an int.
            if (w < 0) {
                d.left = true;
                d.width = w < -kMaxField ? kMaxField : static_cast<int>(-w);
            } else {
                d.width = static_cast<int>(std::min<std::int64_t>(w, kMaxField));
            }
            ++i;
        } else {
            while (i < n && format[i].isDigit()) {
                d.width = std::min(d.width * 10 + format[i].digitValue(), kMaxField);
                ++i;
            }
        }
        if (i < n && format[i] == u'.') {
            ++i;
            // A point without digits means precision 0, so "%.s" expands to an empty text.
            d.precision = 0;
            if (i < n && format[i] == u'*') {
                const FormatArg* a = take();
                const std::int64_t p = a ? a->toSigned() : 0;
                // A negative precision counts as none given, which restores the default of 6 for
                // real numbers and the full length for texts.
                d.precision = p < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(p, kMaxField));
                ++i;
            } else {
                while (i < n && format[i].isDigit()) {
                    d.precision = std::min(d.precision * 10 + format[i].digitValue(), kMaxField);
                    ++i;
                }
            }
        }
        // Length modifiers: the argument's own type counts, so they are skipped.
        while (i < n) {
            const char16_t m = format[i].unicode();
            if (m == u'h' || m == u'l' || m == u'L' || m == u'q' || m == u'j' || m == u'z'
                || m == u't' || m == u'w') {
                ++i;
            } else if (m == u'I') {
                ++i;
                if (format.mid(i, 2) == u"64" || format.mid(i, 2) == u"32")
                    i += 2;
            } else {
                break;
            }
        }
        if (i >= n) {
            out += format.mid(start); // an unfinished directive stays as it stands
            break;
        }
        const char conversion = static_cast<char>(format[i].unicode() < 0x80 ? format[i].unicode() : 0);
        ++i;
        // The test for 0 has to come first: strchr also finds the closing NUL of kConversions, so
        // a non-ASCII character, mapped to 0 above, would pass as known.
        if (conversion == 0 || std::strchr(kConversions, conversion) == nullptr) {
            out += format.mid(start, i - start); // unknown directive: copied as it stands
            continue;
        }
        // Taken only after the conversion is known to be valid, so an unknown letter uses up no
        // argument and the following directives keep theirs.
        const FormatArg* a = take();
        if (!a)
            continue; // no argument: the directive expands to nothing
        switch (conversion) {
        case 'd':
        case 'i': {
            const std::int64_t v = a->toSigned();
            const bool negative = v < 0;
            // Subtracting in unsigned arithmetic avoids signed overflow: INT64_MIN gives 2^63.
            const std::uint64_t magnitude =
                negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v)
                         : static_cast<std::uint64_t>(v);
            out += integerField(d, negative, magnitude, 10, false, true, conversion);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            // "%x" with -1 gives "ffffffff", not sixteen f's; a value below INT32_MIN keeps all 64
            // bits.
            std::uint64_t v = a->toUnsigned();
            // A negative number given to an unsigned directive shows as C shows an int.
            if (a->kind() == FormatArg::Kind::Signed && a->toSigned() < 0
                && a->toSigned() >= INT32_MIN)
                v &= 0xFFFFFFFFu;
            const int base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
            out += integerField(d, false, v, base, conversion == 'X', false, conversion);
            break;
        }
        case 'c':
        case 'C': {
            // A text gives its first character, or nothing when empty; a number is taken as a
            // UTF-16 code unit, so 65 gives "A".
            QString body;
            if (a->kind() == FormatArg::Kind::Text)
                body = a->toText().left(1);
            else
                body = QString(QChar(static_cast<char16_t>(a->toUnsigned() & 0xFFFF)));
            out += pad(body, d, false);
            break;
        }
        case 's':
        case 'S': {
            QString body = a->toText();
            // For texts the precision is a maximum length: "%-6.3s" with "abcdef" gives "abc" and
            // three blanks.
            if (d.precision >= 0 && body.size() > d.precision)
                body.truncate(d.precision);
            out += pad(body, d, false);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            out += realField(d, a->toReal(), conversion);
            break;
        }
    }
    return out;
}
