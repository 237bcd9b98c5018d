/*
 * Turns an SCS printer data stream into 8-bit text laid out with blanks, carriage returns, line
 * feeds, form feeds and backspaces. Start sets the page state and the output limit, then Translate
 * takes the data block by block, with the last one marked; Interpret does both for data held
 * whole. Translate reads one order at a time and passes it to the movement and format methods,
 * which append to the shared m_output and keep m_column and m_line, both counted from 1, in step
 * with what they wrote. An order split between two blocks waits in m_pending.
 */
#include "common/printing/ScsInterpreter.h"

#include "common/CTermoraCodePage.h"
#include "common/CodePageConverter.h"
#include "common/printing/PrinterJobFlags.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// The SCS controls below 0x40 that this interpreter acts on.
enum class ScsControl : std::uint8_t {
    AsciiTransparent = 0x03,
    VerticalChannelSelect = 0x04,
    HorizontalTabControl = 0x05,
    RequiredNewLine = 0x06,
    GraphicEscape = 0x08,
    VerticalTabControl = 0x0B,
    FormFeedControl = 0x0C,
    CarriageReturnControl = 0x0D,
    NewLineControl = 0x15,
    BackspaceControl = 0x16,
    InterchangeRecordSeparator = 0x1E,
    LineFeedControl = 0x25,
    SetAttribute = 0x28,
    CommandIntroducer = 0x2B,
    PresentationPositionControl = 0x34,
    TransparentControl = 0x35,
    RequiredFormFeed = 0x3A,
};

constexpr std::uint8_t kScsFirstGraphic = 0x40;
constexpr std::uint8_t kScsSetHorizontalFormat = 0xC1;
constexpr std::uint8_t kScsSetVerticalFormat = 0xC2;
constexpr std::uint8_t kScsAbsoluteHorizontal = 0xC0;
constexpr std::uint8_t kScsRelativeHorizontal = 0xC8;
constexpr std::uint8_t kScsAbsoluteVertical = 0xC4;
constexpr std::uint8_t kScsRelativeVertical = 0x4C;
constexpr char kScsEscape = 0x1B;

std::uint8_t scsByteAt(QByteArrayView bytes, qsizetype index)
{
    // Plain char may be signed; without the cast a byte such as 0xC1 would compare as a negative
    // number.
    return static_cast<std::uint8_t>(bytes[index]);
}

} // namespace

ScsInterpreter::ScsInterpreter(const ScsPageDefaults& defaults, std::uint32_t flags,
                               const CTermoraCodePage& codePage)
    : m_defaults(defaults), m_flags(flags)
{
    // The table is filled once here, so translating a byte later is a plain lookup. A character
    // above 0xFF is kept only if its conversion gives exactly one byte, which keeps one host code
    // equal to one column.
    for (std::size_t code = 0; code < m_textBytes.size(); ++code) {
        const char16_t character = codePage.FromHost(static_cast<std::uint16_t>(code));
        if (character <= 0xFF) {
            m_textBytes[code] = static_cast<char>(character);
            continue;
        }
        const QByteArray ansi = CodePageConverter::toBytes(QString(QChar(character)), 0);
        m_textBytes[code] = ansi.size() == 1 ? ansi[0] : '?';
    }
}

void ScsInterpreter::Reset()
{
    m_maxPrintPosition = m_defaults.columns;
    // Margins are column numbers from 1, so an indent of 4 makes the left margin 5, with four
    // blanks before it.
    m_leftMargin = m_defaults.indent + 1;
    m_column = m_leftMargin;
    m_pageLength = m_defaults.linesPerPage;
    m_bottomMargin = m_pageLength;
    m_topMargin = 1;
    m_line = 1;
    m_horizontalTabs.clear();
    m_verticalTabs.clear();
}

// The whole input goes through as a single last block, so an order cut off at its end is carried
// out with the bytes it has. No value means the text outgrew the limit.
std::optional<QByteArray> ScsInterpreter::Interpret(QByteArrayView data)
{
    Start(data.size());
    QByteArray text;
    text.reserve(data.size());
    if (Translate(data, true, text) != 0)
        return std::nullopt;
    return text;
}

// Must run before the first block of each input, with the size of all its blocks together: the
// limit covers their whole output, not each block's.
void ScsInterpreter::Start(qint64 inputSize)
{
    Reset();
    m_pending.clear();
    m_written = 0;
    m_limit = OutputLimit(static_cast<qsizetype>(inputSize));
}

// Appends the block's text to what `out` already holds. On EFBIG this call's text is taken off
// again and the earlier content stays; m_written keeps the excess, so further calls fail too until
// Start.
int ScsInterpreter::Translate(QByteArrayView block, bool last, QByteArray& out)
{
    // An order cut off by the last block goes on with this one.
    QByteArray joined;
    if (!m_pending.isEmpty()) {
        joined = std::move(m_pending);
        m_pending.clear();
        joined.append(block);
        block = joined;
    }
    // A view without ownership: after a join it points into `joined`, which therefore has to live
    // until the loop is done.
    m_data = block;
    m_position = 0;
    m_output = std::move(out);
    const qsizetype before = m_output.size();
    // One byte with its operands writes at most about a kilobyte, so checking after each one
    // keeps the text close to the limit.
    const auto tooLong = [this, before] { return m_written + m_output.size() - before > m_limit; };

    std::uint8_t code = 0;
    // Before the last block the loop stops in front of an incomplete order, so no operand is read
    // short. In the last block it runs until no byte is left.
    while (last || OrderComplete()) {
        if (!Next(code))
            break;
        if (tooLong())
            break;
        if (code >= kScsFirstGraphic) {
            Graphic(code);
            continue;
        }
        switch (static_cast<ScsControl>(code)) {
        case ScsControl::AsciiTransparent: {
            std::uint8_t count = 0;
            if (!Next(count))
                break;
            // The bytes go out as they stand and the column does not move: 03 02 41 42 appends
            // "AB" and leaves m_column alone.
            Transparent(Take(count), false);
            break;
        }
        case ScsControl::VerticalChannelSelect: {
            std::uint8_t channel = 0;
            // The low four bits are the channel: 0x81 and 0xC1 both select channel 1.
            if (Next(channel))
                VerticalChannel(channel & 0x0F);
            break;
        }
        case ScsControl::HorizontalTabControl:
            HorizontalTab();
            break;
        case ScsControl::RequiredNewLine:
        case ScsControl::NewLineControl:
        case ScsControl::InterchangeRecordSeparator:
            NewLine();
            break;
        case ScsControl::GraphicEscape: {
            std::uint8_t graphic = 0;
            if (Next(graphic))
                Graphic(graphic);
            break;
        }
        case ScsControl::VerticalTabControl:
            VerticalTab();
            break;
        case ScsControl::FormFeedControl:
        case ScsControl::RequiredFormFeed:
            FormFeedToTopMargin();
            BlanksToLeftMargin();
            m_column = m_leftMargin;
            break;
        case ScsControl::CarriageReturnControl:
            // At the left margin already, nothing is written, so repeated carriage returns add no
            // bytes.
            if (m_column != m_leftMargin)
                CarriageReturnToLeftMargin();
            break;
        case ScsControl::BackspaceControl:
            // Backspacing may go left of the left margin, down to column 1; HorizontalTab has a
            // case for that position.
            if (m_column > 1) {
                m_output.append('\b');
                --m_column;
            }
            break;
        case ScsControl::LineFeedControl:
            LineFeed();
            break;
        case ScsControl::SetAttribute:
            // The two operands have no effect but must be consumed, or they would be read as text
            // or controls.
            Take(2);
            break;
        case ScsControl::CommandIntroducer: {
            std::uint8_t command = 0;
            std::uint8_t count = 0;
            if (!Next(command) || !Next(count))
                break;
            // The count includes its own byte.
            const QByteArrayView parameters = Take(count > 1 ? count - 1 : 0);
            // The count is rebuilt from the bytes really taken, so a cut-off order cannot make the
            // format methods read past its parameters: a count byte of 5 with two bytes left is
            // passed on as 3.
            Command(command, parameters, static_cast<int>(parameters.size()) + 1);
            break;
        }
        case ScsControl::PresentationPositionControl: {
            std::uint8_t subCode = 0;
            std::uint8_t value = 0;
            if (Next(subCode) && Next(value))
                PresentationPosition(subCode, value);
            break;
        }
        case ScsControl::TransparentControl: {
            std::uint8_t count = 0;
            if (!Next(count))
                break;
            const QByteArrayView bytes = Take(count);
            // Data that begins with an escape byte passes unchanged even without the flag, as a
            // table lookup would alter the sequence.
            const bool unchanged = (m_flags & PrinterJobFlags::ScsPassTransparent) != 0 ||
                                   (!bytes.isEmpty() && bytes[0] == kScsEscape);
            Transparent(bytes, !unchanged);
            break;
        }
        default:
            // Every other control (0x0A among them) has no effect on the text.
            break;
        }
    }
    // A real copy is needed, because the caller's block or `joined` may be gone by the next call.
    if (!last)
        m_pending = m_data.sliced(m_position).toByteArray();
    m_data = QByteArrayView();
    m_written += m_output.size() - before;
    out = std::move(m_output);
    m_output = QByteArray();
    if (m_written > m_limit) {
        out.truncate(before);
        return EFBIG;
    }
    return 0;
}

// Looks ahead without moving m_position. The lengths here must match what Translate consumes for
// each control: 35 05 followed by three bytes needs 7 and has 5, so it waits for the next block.
bool ScsInterpreter::OrderComplete() const
{
    const qsizetype left = m_data.size() - m_position;
    if (left <= 0)
        return false;
    const std::uint8_t code = scsByteAt(m_data, m_position);
    qsizetype length = 1;
    if (code < kScsFirstGraphic) {
        switch (static_cast<ScsControl>(code)) {
        case ScsControl::VerticalChannelSelect:
        case ScsControl::GraphicEscape:
            length = 2;
            break;
        case ScsControl::SetAttribute:
        case ScsControl::PresentationPositionControl:
            length = 3;
            break;
        case ScsControl::AsciiTransparent:
        case ScsControl::TransparentControl:
            // The count, then that many bytes.
            length = left < 2 ? 2 : 2 + scsByteAt(m_data, m_position + 1);
            break;
        case ScsControl::CommandIntroducer:
            // Command, count (its own byte included), then the parameters.
            if (left < 3) {
                length = 3;
            } else {
                const std::uint8_t count = scsByteAt(m_data, m_position + 2);
                length = 3 + (count > 1 ? count - 1 : 0);
            }
            break;
        default:
            break;
        }
    }
    return left >= length;
}

bool ScsInterpreter::Next(std::uint8_t& value)
{
    if (m_position >= m_data.size())
        return false;
    value = scsByteAt(m_data, m_position++);
    return true;
}

// Gives fewer bytes than asked for when the data ends first. The view points into m_data and holds
// only during the current Translate call.
QByteArrayView ScsInterpreter::Take(qsizetype count)
{
    const qsizetype available = std::min(count, m_data.size() - m_position);
    const QByteArrayView bytes = m_data.sliced(m_position, available);
    m_position += available;
    return bytes;
}

void ScsInterpreter::Graphic(std::uint8_t hostCode)
{
    // The wrap comes before a character that does not fit, not after the one that fills the line.
    // With 132 positions the 132nd character leaves the column at 133, and a new line order then
    // gives one line break, not two.
    if (m_column > m_maxPrintPosition)
        NewLine();
    m_output.append(TextByte(hostCode));
    ++m_column;
}

void ScsInterpreter::NewLine()
{
    m_output.append("\r\n");
    // On the last line the new line starts the next page without a form feed.
    if (m_line >= m_bottomMargin)
        m_line = m_topMargin;
    else
        ++m_line;
    BlanksToLeftMargin();
    m_column = m_leftMargin;
}

// Moves down without touching the column, hence the bare line feed. On the bottom line it goes to
// the next page's top margin instead.
void ScsInterpreter::LineFeed()
{
    if (m_line >= m_bottomMargin) {
        FormFeedToTopMargin();
        return;
    }
    m_output.append('\n');
    ++m_line;
}

void ScsInterpreter::FormFeedToTopMargin()
{
    m_output.append('\f');
    for (m_line = 1; m_line < m_topMargin; ++m_line)
        m_output.append("\r\n");
    m_line = m_topMargin;
}

void ScsInterpreter::LineFeedsTo(int target)
{
    // Each line feed keeps the bottom-margin rule: a target beyond the bottom margin ends at the
    // next page's top margin, never below the page's last line.
    while (m_line < target) {
        if (m_line >= m_bottomMargin) {
            FormFeedToTopMargin();
            return;
        }
        m_output.append('\n');
        ++m_line;
    }
}

void ScsInterpreter::BlanksToLeftMargin()
{
    Blanks(m_leftMargin - 1);
}

void ScsInterpreter::Blanks(int count)
{
    if (count > 0)
        m_output.append(count, ' ');
}

void ScsInterpreter::CarriageReturnToLeftMargin()
{
    m_output.append('\r');
    BlanksToLeftMargin();
    m_column = m_leftMargin;
}

// Left of the margin, a tab only goes to the margin. Otherwise it goes to the nearest stop to the
// right within the line, or one column on if there is none: with stops 10 and 20, column 12 gets
// eight blanks.
void ScsInterpreter::HorizontalTab()
{
    if (m_column < m_leftMargin) {
        Blanks(m_leftMargin - m_column);
        m_column = m_leftMargin;
        return;
    }
    int stop = INT_MAX;
    // The stops are kept in the order received, which need not be ascending, so all of them are
    // compared.
    for (const int candidate : m_horizontalTabs) {
        if (candidate > m_column && candidate <= m_maxPrintPosition && candidate < stop)
            stop = candidate;
    }
    if (stop == INT_MAX)
        stop = m_column + 1;
    Blanks(stop - m_column);
    m_column = stop;
}

void ScsInterpreter::VerticalTab()
{
    int stop = INT_MAX;
    for (const int candidate : m_verticalTabs) {
        if (candidate > m_line && candidate < stop)
            stop = candidate;
    }
    if (stop == INT_MAX)
        LineFeed();
    else
        LineFeedsTo(stop);
}

// Channel 1 is the top margin; channels 2 to 12 are the vertical tabs by place in their list, so
// channel 3 is the second one.
void ScsInterpreter::VerticalChannel(std::uint8_t channel)
{
    int target = 0;
    if (channel == 1)
        target = m_topMargin;
    else if (channel >= 2 && channel <= 12 &&
             static_cast<std::size_t>(channel - 2) < m_verticalTabs.size())
        target = m_verticalTabs[channel - 2];
    // A channel without a line (none set, 0, 13 to 15) moves one line.
    if (target <= 0) {
        LineFeed();
        return;
    }
    if (m_line >= target) {
        m_output.append('\f');
        m_line = 1;
    }
    LineFeedsTo(target);
}

// The drop flag wins over both ways of writing. Neither way moves the column, so these bytes do
// not count towards the line's length.
void ScsInterpreter::Transparent(QByteArrayView bytes, bool translate)
{
    if ((m_flags & PrinterJobFlags::ScsDropTransparent) != 0)
        return;
    if (!translate) {
        m_output.append(bytes);
        return;
    }
    for (qsizetype i = 0; i < bytes.size(); ++i)
        m_output.append(TextByte(scsByteAt(bytes, i)));
}

// Other commands are ignored; Translate has already consumed their parameters.
void ScsInterpreter::Command(std::uint8_t code, QByteArrayView parameters, int count)
{
    if (code == kScsSetHorizontalFormat)
        SetHorizontalFormat(parameters, count);
    else if (code == kScsSetVerticalFormat)
        SetVerticalFormat(parameters, count);
}

void ScsInterpreter::SetHorizontalFormat(QByteArrayView parameters, int count)
{
    const auto parameter = [&](int index) {
        // `count` is one more than the number of parameters, so this tests that the parameter
        // exists. A missing one reads as 0 and, like a 0 that was sent, selects the default.
        return count > index + 1 ? static_cast<int>(scsByteAt(parameters, index)) : 0;
    };
    m_maxPrintPosition = parameter(0) != 0 ? parameter(0) : m_defaults.columns;
    m_leftMargin = parameter(1) != 0 ? parameter(1) : 1;
    // A left margin beyond the line would start every line past its end (and wrap each
    // character onto a new line of blanks): it is taken as not given.
    if (m_leftMargin > m_maxPrintPosition)
        m_leftMargin = 1;
    // The third parameter, the right margin, does not change the text.
    m_horizontalTabs.clear();
    for (qsizetype i = 3; i < parameters.size(); ++i)
        m_horizontalTabs.push_back(scsByteAt(parameters, i));
    // The new margin takes effect at once: text already on the line stays, and printing goes on
    // from the margin of the same line.
    if (m_column != m_leftMargin)
        CarriageReturnToLeftMargin();
}

// Changes only the page limits and stops. m_line stays, and if it is now at or past the bottom
// margin, the next line feed starts a page.
void ScsInterpreter::SetVerticalFormat(QByteArrayView parameters, int count)
{
    const auto parameter = [&](int index) {
        return count > index + 1 ? static_cast<int>(scsByteAt(parameters, index)) : 0;
    };
    m_pageLength = parameter(0) != 0 ? parameter(0) : m_defaults.linesPerPage;
    m_topMargin = parameter(1) != 0 ? parameter(1) : 1;
    m_bottomMargin = parameter(2) != 0 ? parameter(2) : m_pageLength;
    // A top margin below the bottom margin leaves no lines to print on: it is taken as not
    // given.
    if (m_topMargin > m_bottomMargin)
        m_topMargin = 1;
    m_verticalTabs.clear();
    // Order and zeros must be kept, since VerticalChannel finds a channel's line by its place in
    // this list.
    for (qsizetype i = 3; i < parameters.size(); ++i)
        m_verticalTabs.push_back(scsByteAt(parameters, i));
}

// Moves to a column or line, given outright or as a distance from the current one. A target beyond
// the line or page length is ignored whole, and one equal to the current position writes nothing.
void ScsInterpreter::PresentationPosition(std::uint8_t subCode, std::uint8_t value)
{
    if (value == 0)
        return;
    switch (subCode) {
    case kScsAbsoluteHorizontal:
    case kScsRelativeHorizontal: {
        const int target = subCode == kScsAbsoluteHorizontal ? value : m_column + value;
        if (target > m_maxPrintPosition)
            return;
        // Only an absolute target can lie to the left. From column 30 to 10 the line is started
        // again and nine blanks lead to the column.
        if (m_column > target) {
            m_output.append('\r');
            m_column = 1;
        }
        Blanks(target - m_column);
        m_column = target;
        break;
    }
    case kScsAbsoluteVertical:
    case kScsRelativeVertical: {
        const int target = subCode == kScsAbsoluteVertical ? value : m_line + value;
        if (target > m_pageLength)
            return;
        if (m_line > target) {
            m_output.append('\f');
            m_line = 1;
        }
        LineFeedsTo(target);
        break;
    }
    default:
        break;
    }
}
