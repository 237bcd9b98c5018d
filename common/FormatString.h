#pragma once
// printf-style formatting of the programs' texts.
//
// Texts from the string tables and language files carry C format directives ("Socket error %d
// (%s).", "%ld%% Complete - "). FormatString fills them from typed arguments and never reads past
// what it was given: a directive without an argument expands to nothing, and an argument of the
// other kind is converted (a number for %s is written in decimal, a text for %d counts as 0), so a
// translated text with the wrong directives cannot crash the program.
//
// Supported: flags "-+ 0#", width and precision (also "*"), length modifiers h hh l ll L q j z t
// I I32 I64 (ignored: the argument's own type counts), conversions d i u o x X c C s S f F e E g G
// and %%. Any other directive is copied as it stands.

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

class FormatArg
{
public:
    enum class Kind { Signed, Unsigned, Real, Text };

    template <typename T>
        requires std::is_integral_v<T> && std::is_signed_v<T>
    FormatArg(T value) : m_kind(Kind::Signed), m_signed(value)
    {
    }
    template <typename T>
        requires std::is_integral_v<T> && std::is_unsigned_v<T> && (!std::is_same_v<T, bool>)
    FormatArg(T value) : m_kind(Kind::Unsigned), m_unsigned(value)
    {
    }
    FormatArg(bool value) : m_kind(Kind::Signed), m_signed(value ? 1 : 0) {}
    FormatArg(double value) : m_kind(Kind::Real), m_real(value) {}
    FormatArg(const QString& text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(QStringView text) : m_kind(Kind::Text), m_text(text.toString()) {}
    FormatArg(const char* text) : m_kind(Kind::Text), m_text(QString::fromUtf8(text)) {}
    FormatArg(QChar c) : m_kind(Kind::Unsigned), m_unsigned(c.unicode()) {}

    Kind kind() const { return m_kind; }
    std::int64_t toSigned() const;
    std::uint64_t toUnsigned() const;
    double toReal() const;
    QString toText() const;

private:
    Kind m_kind;
    std::int64_t m_signed = 0;
    std::uint64_t m_unsigned = 0;
    double m_real = 0;
    QString m_text;
};

QString FormatStringList(QStringView format, std::initializer_list<FormatArg> args);

template <typename... Args> QString FormatString(QStringView format, const Args&... args)
{
    return FormatStringList(format, {FormatArg(args)...});
}
