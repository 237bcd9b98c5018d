// The DDE items of a session's topic: requests (screen, cursor, geometry, keyboard, status
// texts, rows, fields and ranges), pokes (keystrokes, cursor, escape character) and the advise
// loops on the screen and the cursor.
#include "termora/engine/CTermoraSession.h"

#include "platform/DdeCodes.h"
#include "platform/DdeServer.h"
#include "platform/Windows1252.h"
#include "termora/engine/ScreenTextArea.h"

#include <QtEndian>

namespace {

// Text flags of the families' GetText slots.
constexpr int kTextShowNonDisplay = 0x20000;
constexpr int kTextAttributeBytes = 0x8000000;
// Bit of an attribute byte (as ATTRB gives it) that marks a protected field.
constexpr char16_t kProtectedBit = 0x20;

// A decimal number as the C library's atoi reads it: optional leading blanks and a sign, then
// the digits up to the first other character; no digits give 0. Values past the int range are
// held at its ends.
int leadingNumber(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at].unicode() - u'0'), INT32_MAX);
    return int(negative ? -value : value);
}

// The text is made only of digits (at least one); its value, held at the int range.
bool allDigits(QStringView text, int& value)
{
    if (text.isEmpty())
        return false;
    std::int64_t number = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        number = std::min<std::int64_t>(number * 10 + (c.unicode() - u'0'), INT32_MAX);
    }
    value = int(number);
    return true;
}

} // namespace

QByteArray CTermoraSession::DdeFormatText(std::uint32_t format, const QString& text)
{
    if (format == platform::dde::CF_UNICODETEXT) {
        QByteArray bytes(text.size() * 2 + 2, '\0');
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian<std::uint16_t>(text[i].unicode(), bytes.data() + 2 * i);
        return bytes;
    }
    QByteArray bytes = platform::encodeWindows1252(text);
    bytes.append('\0');
    return bytes;
}

QString CTermoraSession::DdeScreenText(int flags)
{
    if (!m_personality.GetText)
        return QString();
    ScreenTextArea area;
    area.width = m_columns;
    area.height = m_rows;
    area.flags = flags;
    (this->*m_personality.GetText)(area);
    return area.text;
}

std::optional<QByteArray> CTermoraSession::DdeRequest(std::uint32_t format, const QString& item,
                                                      const QString& messagePane,
                                                      std::uint32_t window)
{
    if (format != platform::dde::CF_TEXT && format != platform::dde::CF_UNICODETEXT)
        return std::nullopt;
    const auto named = [&](const char* name) {
        return item.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    std::optional<QString> text;
    if (named("PS")) {
        text = DdeScreenText(kTextShowNonDisplay);
    } else if (named("Cursor")) {
        text = QString::number(m_cursorAddress + 1);
    } else if (named("Rows")) {
        text = QString::number(m_rows);
    } else if (named("Columns")) {
        text = QString::number(m_columns);
    } else if (named("Emulator")) {
        text = QString::number(window);
    } else if (named("Keyboard")) {
        text = KeyboardLocked() ? QStringLiteral("Locked") : QStringLiteral("Clear");
    } else if (named("OIA")) {
        const qsizetype end = m_statusLine.indexOf(QChar(0));
        text = end < 0 ? m_statusLine : m_statusLine.left(end);
    } else if (named("SBMSG")) {
        text = m_shown ? messagePane : m_statusText;
    } else if (!item.isEmpty()) {
        const QStringView rest = QStringView(item).mid(1);
        switch (item[0].toUpper().unicode()) {
        case u'R':
            text = DdeRowItem(rest);
            break;
        case u'F':
            text = DdeFieldItem(rest);
            break;
        case u'P':
            text = DdeRangeItem(rest);
            break;
        default:
            break;
        }
    }
    if (!text)
        return std::nullopt;
    return DdeFormatText(format, *text);
}

std::optional<QString> CTermoraSession::DdeRowItem(QStringView number)
{
    const int row = leadingNumber(number);
    if (row < 1 || row > m_rows)
        return std::nullopt;
    const QString screen = DdeScreenText(kTextShowNonDisplay);
    const qsizetype start = qsizetype(row - 1) * m_columns;
    if (start >= screen.size())
        return std::nullopt;
    return screen.mid(start, m_columns);
}

std::optional<QString> CTermoraSession::DdeFieldItem(QStringView rest)
{
    // Without the family's field-attribute test there are no fields to walk.
    if (!m_personality.IsFieldAttribute)
        return std::nullopt;
    char16_t filter = 0;
    if (!rest.isEmpty()) {
        const char16_t last = rest.back().toUpper().unicode();
        if (last == u'U' || last == u'P') {
            filter = last;
            rest.chop(1);
        }
    }
    const int wanted = leadingNumber(rest);
    if (wanted <= 0)
        return std::nullopt;

    const QString screen = DdeScreenText(kTextShowNonDisplay | kTextAttributeBytes);
    const int size = int(std::min<qsizetype>(screen.size(), qsizetype(m_rows) * m_columns));
    QString field;
    int count = 0;
    // The field may wrap round the end of the screen: the walk goes on from the first cell. Once
    // the field has begun an attribute lies ahead (its own at the latest), so the second pass
    // ends there.
    for (int step = 0, cell = 0; step < 2 * size; ++step, cell = (cell + 1) % size) {
        if (step >= size && count != wanted)
            break;   // the first pass ended without reaching the field
        if ((this->*m_personality.IsFieldAttribute)(cell)) {
            if (count == wanted)
                return field;
            const bool isProtected = (screen[cell].unicode() & kProtectedBit) != 0;
            if (filter == 0 || (filter == u'U' && !isProtected) || (filter == u'P' && isProtected))
                ++count;
        } else if (count == wanted) {
            field.append(screen[cell]);
        }
    }
    if (count == 0 && wanted == 1)
        return DdeScreenText(kTextShowNonDisplay);
    return std::nullopt;
}

std::optional<QString> CTermoraSession::DdeRangeItem(QStringView rest)
{
    if (!m_personality.IsFieldAttribute)
        return std::nullopt;
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    int start = 0;
    if (!allDigits(rest.left(digits), start) || start <= 0)
        return std::nullopt;
    const QStringView suffix = rest.mid(digits);
    const QString screen = DdeScreenText(kTextShowNonDisplay | kTextAttributeBytes);
    const int size = int(std::min<qsizetype>(screen.size(), qsizetype(m_rows) * m_columns));
    const int first = start - 1;
    const auto isAttribute = [&](int cell) {
        return (this->*m_personality.IsFieldAttribute)(cell) != 0;
    };

    QString text;
    if (suffix.isEmpty()) {
        for (int cell = first; cell < size && !isAttribute(cell); ++cell)
            text.append(screen[cell]);
        return text;
    }
    const char16_t kind = suffix[0].toUpper().unicode();
    if (kind == u'F' && suffix.size() == 1) {
        // A start past the screen names no cell.
        if (first >= size)
            return std::nullopt;
        int cell = first;
        while (cell >= 0 && !isAttribute(cell))
            --cell;
        for (++cell; cell < size && !isAttribute(cell); ++cell)
            text.append(screen[cell]);
        return text;
    }
    int length = 0;
    if (kind == u'L' && allDigits(suffix.mid(1), length)) {
        // Cells past the screen do not exist: such a range is refused.
        if (std::int64_t(first) + length > size)
            return std::nullopt;
        for (int cell = first; cell < first + length; ++cell)
            text.append(isAttribute(cell) ? QChar(u' ') : screen[cell]);
        return text;
    }
    return std::nullopt;
}

std::uint32_t CTermoraSession::DdePoke(const QString& item, const QString& text)
{
    if (item.compare(QLatin1String("Keystroke"), Qt::CaseInsensitive) == 0)
        return DdePokeKeystroke(text);
    if (item.compare(QLatin1String("Cursor"), Qt::CaseInsensitive) == 0)
        return DdePokeCursor(text);
    if (item.compare(QLatin1String("EscChar"), Qt::CaseInsensitive) == 0)
        return DdePokeEscChar(text);
    return platform::dde::DDE_FNOTPROCESSED;
}

std::uint32_t CTermoraSession::DdePokeKeystroke(const QString& text)
{
    return SendKeystrokeString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()),
                               m_ddeEscapeChar)
        ? platform::dde::DDE_FACK
        : platform::dde::DDE_FNOTPROCESSED;
}

std::uint32_t CTermoraSession::DdePokeCursor(const QString& text)
{
    const std::int64_t address = std::int64_t(leadingNumber(text)) - 1;
    if (address < 0 || address >= std::int64_t(m_rows) * m_columns || !m_personality.SetCursor)
        return platform::dde::DDE_FNOTPROCESSED;
    return (this->*m_personality.SetCursor)(int(address), 1) ? platform::dde::DDE_FACK
                                                              : platform::dde::DDE_FNOTPROCESSED;
}

std::uint32_t CTermoraSession::DdePokeEscChar(const QString& text)
{
    if (text.size() != 1)
        return platform::dde::DDE_FNOTPROCESSED;
    m_ddeEscapeChar = text[0].unicode();
    return platform::dde::DDE_FACK;
}

bool CTermoraSession::DdeAdviseStart(const QString& item)
{
    if (item.compare(QLatin1String("PS"), Qt::CaseInsensitive) == 0)
        SetDdeAdvise(true, m_adviseCursor);
    else if (item.compare(QLatin1String("Cursor"), Qt::CaseInsensitive) == 0)
        SetDdeAdvise(m_advisePresentationSpace, true);
    else
        return false;
    return true;
}

bool CTermoraSession::DdeAdviseStop(const QString& item)
{
    if (item.compare(QLatin1String("PS"), Qt::CaseInsensitive) == 0)
        SetDdeAdvise(false, m_adviseCursor);
    else if (item.compare(QLatin1String("Cursor"), Qt::CaseInsensitive) == 0)
        SetDdeAdvise(m_advisePresentationSpace, false);
    else
        return false;
    return true;
}

void CTermoraSession::DdePostAdvise(platform::DdeServer& server, int which)
{
    // The loop belongs to the session's one conversation, which may have been opened with the
    // topic "session#n" instead of the session's own topic text: the update goes to that
    // conversation.
    if (m_ddeConversation == 0)
        return;
    if (which == kDdeAdvisePresentationSpace)
        server.PostAdvise(m_ddeConversation, QStringLiteral("PS"));
    else if (which == kDdeAdviseCursor)
        server.PostAdvise(m_ddeConversation, QStringLiteral("Cursor"));
}
