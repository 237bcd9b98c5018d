// The DDE items of a session's topic.
#include "termora/engine/dde/DdeItems.h"

#include "platform/DdeCodes.h"
#include "platform/DdeServer.h"
#include "platform/Windows1252.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/engine/keys/KeystrokeString.h"

#include <QtEndian>
#include <algorithm>

namespace {

// Bit of an attribute byte (as ATTRB gives it) that marks a protected field.
constexpr char16_t kProtectedBit = 0x20;

// A decimal number as the C library's atoi reads it: optional leading blanks and a sign, then
// the digits up to the first other character; no digits give 0. Values past the int range are
// held at its ends.
int leadingNumber(QStringView text)
{
    // " -12x" gives -12, and "x12" gives 0.
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    std::int64_t value = 0;
    // Clamping after each digit keeps the 64-bit product from overflowing, however long the digit
    // run is.
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at].unicode() - u'0'), INT32_MAX);
    return int(negative ? -value : value);
}

// The text is made only of digits (at least one); its value, held at the int range.
bool allDigits(QStringView text, int& value)
{
    // Stricter than leadingNumber: a sign, a blank or a trailing letter refuses the text and
    // leaves `value` untouched.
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

// The session is held by address and not owned. It has to outlive this object or announce its end
// through SessionClosing.
DdeItems::DdeItems(SessionAutomation& session, QString topic, AdviseSink sink)
    : m_session(&session), m_topic(std::move(topic)), m_sink(std::move(sink))
{
    m_session->AddObserver(this);
}

DdeItems::~DdeItems()
{
    // Null after SessionClosing, which has already taken the observer off.
    if (m_session)
        m_session->RemoveObserver(this);
}

// From here on the null pointer makes Request and Poke refuse, and keeps the destructor away from
// a session that may be gone.
void DdeItems::SessionClosing()
{
    m_session->RemoveObserver(this);
    m_session = nullptr;
}

QByteArray DdeItems::FormatText(std::uint32_t format, const QString& text)
{
    if (format == platform::dde::CF_UNICODETEXT) {
        // Two bytes for each UTF-16 unit plus two for the zero, which the fill already supplies:
        // "A" becomes 41 00 00 00.
        QByteArray bytes(text.size() * 2 + 2, '\0');
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian<std::uint16_t>(text[i].unicode(), bytes.data() + 2 * i);
        return bytes;
    }
    QByteArray bytes = platform::encodeWindows1252(text);
    bytes.append('\0');
    return bytes;
}

// Whole names are tried before the one-letter forms, so "PS" is not taken for a range nor "Rows"
// for a row. Nothing comes back for an unknown item, whereas an empty text is a valid answer made
// of its terminator alone.
std::optional<QByteArray> DdeItems::Request(std::uint32_t format, const QString& item,
                                            const QString& messagePane, std::uint32_t window)
{
    if (!m_session || (format != platform::dde::CF_TEXT && format != platform::dde::CF_UNICODETEXT))
        return std::nullopt;
    const auto named = [&](const char* name) {
        return item.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    std::optional<QString> text;
    if (named("PS")) {
        text = m_session->ScreenText(screentext::kShowNonDisplay);
    } else if (named("Cursor")) {
        // The session counts cells from 0 and the client from 1: address 5 is reported as "6".
        // PokeCursor takes the 1 off again.
        text = QString::number(m_session->CursorAddress() + 1);
    } else if (named("Rows")) {
        text = QString::number(m_session->Rows());
    } else if (named("Columns")) {
        text = QString::number(m_session->Columns());
    } else if (named("Emulator")) {
        text = QString::number(window);
    } else if (named("Keyboard")) {
        text = m_session->Keyboard().locked ? QStringLiteral("Locked") : QStringLiteral("Clear");
    } else if (named("OIA")) {
        // The line may carry further data behind a NUL; the client gets the part in front of it.
        const QString line = m_session->StatusLineText();
        const qsizetype end = line.indexOf(QChar(0));
        text = end < 0 ? line : line.left(end);
    } else if (named("SBMSG")) {
        // The frame's pane shows the message of the visible session, so a hidden one answers with
        // its own.
        text = m_session->IsShown() ? messagePane : m_session->StatusMessageText();
    } else if (!item.isEmpty()) {
        // "F3U" reaches FieldItem as "3U". The view points into `item` and is used just within
        // this call.
        const QStringView rest = QStringView(item).mid(1);
        switch (item[0].toUpper().unicode()) {
        case u'R':
            text = RowItem(rest);
            break;
        case u'F':
            text = FieldItem(rest);
            break;
        case u'P':
            text = RangeItem(rest);
            break;
        default:
            break;
        }
    }
    if (!text)
        return std::nullopt;
    return FormatText(format, *text);
}

std::optional<QString> DdeItems::RowItem(QStringView number) const
{
    const int rows = m_session->Rows();
    const int columns = m_session->Columns();
    // Rows count from 1. Trailing characters are ignored, so "2x" means row 2, and text without
    // digits gives 0 and is refused.
    const int row = leadingNumber(number);
    if (row < 1 || row > rows)
        return std::nullopt;
    const QString screen = m_session->ScreenText(screentext::kShowNonDisplay);
    // Row 2 of a screen 4 columns wide starts at offset 4. The next test covers a screen text
    // shorter than rows times columns.
    const qsizetype start = qsizetype(row - 1) * columns;
    if (start >= screen.size())
        return std::nullopt;
    return screen.mid(start, columns);
}

// Counts field attributes in screen order until the wanted one, then collects the cells behind it
// up to the next attribute. A closing U or P narrows the count to unprotected or protected fields,
// so "1P" is the first protected field wherever it stands.
std::optional<QString> DdeItems::FieldItem(QStringView rest) const
{
    // Without the family's field-attribute test there are no fields to walk.
    if (!m_session->HasFields())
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

    const int rows = m_session->Rows();
    const int columns = m_session->Columns();
    const QString screen = m_session->ScreenText(screentext::kShowNonDisplay | screentext::kAttributeBytes);
    // Bounded by both the text and the geometry, so each cell index is valid in `screen`. With a
    // size of 0 the loop below does not run, and its modulo is not evaluated.
    const int size = int(std::min<qsizetype>(screen.size(), qsizetype(rows) * columns));
    QString field;
    int count = 0;
    // The field may wrap round the end of the screen: the walk goes on from the first cell. Once
    // the field has begun an attribute lies ahead (its own at the latest), so the second pass
    // ends there.
    for (int step = 0, cell = 0; step < 2 * size; ++step, cell = (cell + 1) % size) {
        if (step >= size && count != wanted)
            break;   // the first pass ended without reaching the field
        // With attributes at cells 0 and 4 of an 8-cell screen, field 2 collects cells 5, 6 and 7,
        // and the walk returns when step 8 comes back to cell 0.
        if (m_session->IsFieldAttribute(cell)) {
            // Tested before the filter: any attribute ends the field, even one the filter would
            // not count. Two adjacent attributes therefore give an empty field, which is still an
            // answer.
            if (count == wanted)
                return field;
            // The attribute byte stands in the text because kAttributeBytes was asked for: 0x60
            // has the bit, 0x40 does not.
            const bool isProtected = (screen[cell].unicode() & kProtectedBit) != 0;
            if (filter == 0 || (filter == u'U' && !isProtected) || (filter == u'P' && isProtected))
                ++count;
        } else if (count == wanted) {
            field.append(screen[cell]);
        }
    }
    // When no attribute was counted, a request for the first field gets the whole screen, read
    // afresh without the attribute bytes.
    if (count == 0 && wanted == 1)
        return m_session->ScreenText(screentext::kShowNonDisplay);
    return std::nullopt;
}

// Three forms share a start cell counted from 1: "6" reads from cell 6 up to the next attribute,
// "6F" the whole field around it, and "6L3" exactly three cells.
std::optional<QString> DdeItems::RangeItem(QStringView rest) const
{
    if (!m_session->HasFields())
        return std::nullopt;
    // The number is cut off by hand because a letter may follow it; allDigits then refuses an
    // empty run and holds a huge one at the int limit.
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    int start = 0;
    if (!allDigits(rest.left(digits), start) || start <= 0)
        return std::nullopt;
    const QStringView suffix = rest.mid(digits);
    const int rows = m_session->Rows();
    const int columns = m_session->Columns();
    const QString screen = m_session->ScreenText(screentext::kShowNonDisplay | screentext::kAttributeBytes);
    const int size = int(std::min<qsizetype>(screen.size(), qsizetype(rows) * columns));
    const int first = start - 1;
    const auto isAttribute = [&](int cell) {
        return m_session->IsFieldAttribute(cell);
    };

    QString text;
    // A start on an attribute or past the screen gives an empty text here, while the two forms
    // below refuse a start past the screen.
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
        // Steps back to the attribute that opens the field, or to -1 when there is none; the
        // increment in the next loop then lands on the field's first cell. With an attribute at 4,
        // start 6 goes from cell 5 back to 4 and reads from 5. Unlike FieldItem, neither direction
        // wraps.
        int cell = first;
        while (cell >= 0 && !isAttribute(cell))
            --cell;
        for (++cell; cell < size && !isAttribute(cell); ++cell)
            text.append(screen[cell]);
        return text;
    }
    int length = 0;
    // "6L" without a count is refused, but "6L0" is accepted and gives an empty text.
    if (kind == u'L' && allDigits(suffix.mid(1), length)) {
        // Cells past the screen do not exist: such a range is refused.
        if (std::int64_t(first) + length > size)
            return std::nullopt;
        // Attributes become blanks instead of ending the range, so the answer has exactly `length`
        // characters and its columns still line up with the screen. The check above was made in 64
        // bits, so this sum fits an int.
        for (int cell = first; cell < first + length; ++cell)
            text.append(isAttribute(cell) ? QChar(u' ') : screen[cell]);
        return text;
    }
    return std::nullopt;
}

std::uint32_t DdeItems::Poke(const QString& item, const QString& text)
{
    const auto named = [&](const char* name) {
        return item.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (!m_session)
        return platform::dde::DDE_FNOTPROCESSED;
    // Uses the escape character in force now; an EscChar poke affects the keystrokes poked after
    // it.
    if (named("Keystroke"))
        return KeystrokeString::Send(*m_session, text, m_escapeChar)
            ? platform::dde::DDE_FACK
            : platform::dde::DDE_FNOTPROCESSED;
    if (named("Cursor"))
        return PokeCursor(text);
    if (named("EscChar")) {
        // Exactly one UTF-16 unit is accepted; otherwise the previous escape character stays.
        if (text.size() != 1)
            return platform::dde::DDE_FNOTPROCESSED;
        m_escapeChar = text[0].unicode();
        return platform::dde::DDE_FACK;
    }
    return platform::dde::DDE_FNOTPROCESSED;
}

std::uint32_t DdeItems::PokeCursor(const QString& text)
{
    // The client's "12" is address 11. Text without digits reads as 0, becomes -1 and is refused
    // by the range test.
    const std::int64_t address = std::int64_t(leadingNumber(text)) - 1;
    if (address < 0 || address >= std::int64_t(m_session->Rows()) * m_session->Columns()
        || !m_session->CanSetCursor())
        return platform::dde::DDE_FNOTPROCESSED;
    // The session can still turn the move down, and the client is then told that the poke was not
    // processed.
    return m_session->SetCursor(int(address)) ? platform::dde::DDE_FACK
                                              : platform::dde::DDE_FNOTPROCESSED;
}

void DdeItems::SetAdvise(bool presentationSpace, bool cursor)
{
    m_advisePresentationSpace = presentationSpace;
    m_adviseCursor = cursor;
}

// Sets one flag and passes the other through unchanged. The loops are flags and not counts, so
// after two starts a single stop ends the loop.
bool DdeItems::AdviseStart(const QString& item)
{
    if (item.compare(QLatin1String("PS"), Qt::CaseInsensitive) == 0)
        SetAdvise(true, m_adviseCursor);
    else if (item.compare(QLatin1String("Cursor"), Qt::CaseInsensitive) == 0)
        SetAdvise(m_advisePresentationSpace, true);
    else
        return false;
    return true;
}

// Answers true for a known item even if its loop was not running.
bool DdeItems::AdviseStop(const QString& item)
{
    if (item.compare(QLatin1String("PS"), Qt::CaseInsensitive) == 0)
        SetAdvise(false, m_adviseCursor);
    else if (item.compare(QLatin1String("Cursor"), Qt::CaseInsensitive) == 0)
        SetAdvise(m_advisePresentationSpace, false);
    else
        return false;
    return true;
}

void DdeItems::Post(int item) const
{
    // Calling an empty std::function would throw.
    if (m_sink)
        m_sink(item);
}

// The source of the change does not matter, so local edits are advised like host writes. Updates
// without the kPsUpdated bit, such as a status line change, post nothing.
void DdeItems::ScreenUpdated(std::uint8_t bits, bool /*fromHost*/)
{
    if (m_advisePresentationSpace && (bits & kPsUpdated))
        Post(kAdvisePresentationSpace);
}

void DdeItems::CursorMoved(int /*address*/)
{
    if (m_adviseCursor)
        Post(kAdviseCursor);
}

void DdeItems::PostAdvise(platform::DdeServer& server, int item) const
{
    // The loop belongs to the topic's one conversation, which may have been opened with the
    // topic "session#n" instead of the session's own topic text: the update goes to that
    // conversation.
    if (m_conversation == 0)
        return;
    // The sink passed on a bare number; here it turns back into the item name the client
    // subscribed to. Other numbers send nothing.
    if (item == kAdvisePresentationSpace)
        server.PostAdvise(m_conversation, QStringLiteral("PS"));
    else if (item == kAdviseCursor)
        server.PostAdvise(m_conversation, QStringLiteral("Cursor"));
}
