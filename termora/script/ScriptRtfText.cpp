/*
 * Turns Rich Text Format bytes into HTML in one pass from left to right. ToHtml keeps the current
 * Format and a stack of saved ones, pushed at an opening brace and restored at a closing one, so
 * formatting ends with its group. Characters pass through the text lambda, which drops the
 * fallback characters after a Unicode word, and then reach Writer, which joins neighbours of equal
 * format into one span. Finish must come last, as it closes the open span.
 */
#include "termora/script/ScriptRtfText.h"

#include "platform/HexText.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kMaxDepth = 64;

// The state a group inherits and gives back at its closing brace: it is copied whole, so a new
// field gets group scope by itself. Writer compares it whole too, so a changed unicodeSkip alone
// also starts a new span.
struct Format
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool skip = false;
    int unicodeSkip = 1;
    bool operator==(const Format&) const = default;
};

class Writer
{
public:
    void Put(const QString& text, const Format& format)
    {
        if (text.isEmpty() || format.skip)
            return;
        // ToHtml hands over one character at a time, so equal formats must share a span. For {\b
        // ab}c the a opens a bold span, the b joins it, and the c closes it and opens one with an
        // empty style.
        if (!m_open || !(format == m_format)) {
            Close();
            QString style;
            if (format.bold)
                style += QStringLiteral("font-weight:bold;");
            if (format.italic)
                style += QStringLiteral("font-style:italic;");
            if (format.underline)
                style += QStringLiteral("text-decoration:underline;");
            m_html += QStringLiteral("<span style=\"") + style + QStringLiteral("\">");
            m_open = true;
            m_format = format;
        }
        m_html += text.toHtmlEscaped();
    }
    void Break(const Format& format)
    {
        if (format.skip)
            return;
        Close();
        m_html += QStringLiteral("<br>");
    }
    QString Finish()
    {
        Close();
        // pre-wrap keeps tabs and runs of spaces, which HTML would otherwise fold into one space.
        return QStringLiteral("<html><body style=\"white-space:pre-wrap\">") + m_html
            + QStringLiteral("</body></html>");
    }

private:
    void Close()
    {
        if (m_open)
            m_html += QStringLiteral("</span>");
        m_open = false;
    }

    QString m_html;
    Format m_format;
    bool m_open = false;
};

bool IsSkippedDestination(const QByteArray& word)
{
    static const char* const words[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict",
                                        "header", "footer", "headerl", "headerr", "footerl",
                                        "footerr", "object", "listtable", "listoverridetable",
                                        "generator", "themedata", "datastore", "latentstyles"};
    for (const char* candidate : words)
        if (word == candidate)
            return true;
    return false;
}

} // namespace

// Each turn of the loop moves past at least one byte, so input cut off anywhere still ends, and
// groups left open need no closing.
QString ScriptRtfText::ToHtml(const QByteArray& rtf)
{
    Writer out;
    std::vector<Format> stack;
    std::size_t extraDepth = 0; // groups beyond kMaxDepth: they share their parent's format
    Format format;
    int pendingSkip = 0; // characters still to skip after a "\u"
    const qsizetype size = rtf.size();
    qsizetype i = 0;
    auto text = [&](const QString& piece) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        out.Put(piece, format);
    };
    while (i < size) {
        const char c = rtf[i];
        if (c == '{') {
            if (stack.size() < kMaxDepth)
                stack.push_back(format);
            else
                ++extraDepth;
            ++i;
            continue;
        }
        if (c == '}') {
            // Groups past the limit are the innermost, so they close first; a closing brace
            // without a group is ignored.
            if (extraDepth > 0)
                --extraDepth;
            else if (!stack.empty()) {
                format = stack.back();
                stack.pop_back();
            }
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            const qsizetype start = i;
            while (i < size && rtf[i] != '\\' && rtf[i] != '{' && rtf[i] != '}' && rtf[i] != '\r'
                   && rtf[i] != '\n')
                ++i;
            const QString piece = platform::decodeWindows1252(QByteArrayView(rtf.constData() + start, i - start));
            for (const QChar character : piece)
                text(QString(character));
            continue;
        }
        // A control symbol or word.
        ++i;
        if (i >= size)
            break;
        const char next = rtf[i];
        if (next == '\\' || next == '{' || next == '}') {
            text(QString(QChar(next)));
            ++i;
            continue;
        }
        if (next == '\'') {
            const auto digit = [&](qsizetype at) {
                return at < size ? platform::hexDigitValue(char16_t(std::uint8_t(rtf[at]))) : -1;
            };
            const int high = digit(i + 1);
            const int low = digit(i + 2);
            // Passes the quote and both digits even when they are no hex digits; past the end of
            // the input the loop just stops. \'93 gives 9 * 16 + 3 = 147, a left double quote.
            i += 3;
            if (high >= 0 && low >= 0) {
                const char byte = char(high * 16 + low);
                text(platform::decodeWindows1252(QByteArrayView(&byte, 1)));
            }
            continue;
        }
        if (next == '*') {
            format.skip = true;
            ++i;
            continue;
        }
        if (next == '~') {
            text(QString(QChar(0xA0)));
            ++i;
            continue;
        }
        if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
            ++i;
            continue;
        }
        const qsizetype wordStart = i;
        while (i < size && ((rtf[i] >= 'a' && rtf[i] <= 'z') || (rtf[i] >= 'A' && rtf[i] <= 'Z'))
               && i - wordStart < 32)
            ++i;
        const QByteArray word = rtf.mid(wordStart, i - wordStart);
        bool hasNumber = false;
        bool negative = false;
        long number = 0;
        if (i < size && rtf[i] == '-') {
            negative = true;
            ++i;
        }
        int digits = 0;
        while (i < size && rtf[i] >= '0' && rtf[i] <= '9') {
            if (digits++ < 10)
                number = number * 10 + (rtf[i] - '0');
            hasNumber = true;
            ++i;
        }
        if (negative)
            number = -number;
        // One space after a control word belongs to the word and is not text.
        if (i < size && rtf[i] == ' ')
            ++i;
        const bool on = !hasNumber || number != 0;
        if (word == "par" || word == "line")
            out.Break(format);
        else if (word == "tab")
            text(QStringLiteral("\t"));
        else if (word == "b")
            format.bold = on;
        else if (word == "i")
            format.italic = on;
        else if (word == "ul")
            format.underline = on;
        else if (word == "ulnone")
            format.underline = false;
        else if (word == "plain")
            format.bold = format.italic = format.underline = false;
        else if (word == "uc" && hasNumber)
            format.unicodeSkip = int(std::clamp<long>(number, 0, 8));
        else if (word == "u" && hasNumber) {
            // The number is a signed 16-bit value, so the upper half comes as negative: -10179 +
            // 65536 = 55357, or 0xD83D.
            const char16_t unit = char16_t(number < 0 ? number + 65536 : number);
            pendingSkip = 0;
            text(QString(QChar(unit)));
            pendingSkip = format.unicodeSkip;
        } else if (word == "lquote")
            text(QString(QChar(0x2018)));
        else if (word == "rquote")
            text(QString(QChar(0x2019)));
        else if (word == "ldblquote")
            text(QString(QChar(0x201C)));
        else if (word == "rdblquote")
            text(QString(QChar(0x201D)));
        else if (word == "bullet")
            text(QString(QChar(0x2022)));
        else if (word == "emdash")
            text(QString(QChar(0x2014)));
        else if (word == "endash")
            text(QString(QChar(0x2013)));
        else if (IsSkippedDestination(word))
            format.skip = true;
    }
    return out.Finish();
}
