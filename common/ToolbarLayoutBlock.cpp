/*
 * Converts button lists to and from their stored bytes, checks a definition's numbers and places
 * row ends. Both directions go through the same two little-endian helpers, so the bytes don't
 * depend on the machine. EncodeState puts a version before a layout block; SplitState only takes
 * the version off, and the rest still has to go through Decode.
 */
#include "common/ToolbarLayoutBlock.h"

#include <QtEndian>

namespace ToolbarLayoutBlock {

namespace {

void appendUint32(QByteArray& bytes, std::uint32_t value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

std::uint32_t readUint32(const char* at)
{
    return qFromLittleEndian<std::uint32_t>(at);
}

} // namespace

QByteArray Encode(const std::vector<ToolbarButton>& buttons)
{
    QByteArray block;
    block.reserve(4 + int(buttons.size()) * ToolbarButton::kRecordSize);
    appendUint32(block, std::uint32_t(buttons.size()));
    for (const ToolbarButton& button : buttons) {
        // Signed fields travel as their bit pattern: a string index of -1 is written as FF FF FF
        // FF and read back as -1.
        appendUint32(block, std::uint32_t(button.image));
        appendUint32(block, std::uint32_t(button.command));
        block.append(char(button.state));
        block.append(char(button.style));
        block.append(2, '\0');
        appendUint32(block, button.data);
        appendUint32(block, std::uint32_t(button.stringIndex));
    }
    return block;
}

std::optional<std::vector<ToolbarButton>> Decode(const QByteArray& block)
{
    if (block.size() < 4)
        return std::nullopt;
    const auto count = std::int32_t(readUint32(block.constData()));
    // The product is taken in 64 bits, since a large count times 20 overflows 32 bits and could
    // pass the test. A count of 2 needs 44 bytes. This also bounds the reserve below by the
    // block's real size.
    if (count < 0 || std::int64_t(count) * ToolbarButton::kRecordSize + 4 > block.size())
        return std::nullopt;
    std::vector<ToolbarButton> buttons;
    buttons.reserve(std::size_t(count));
    const char* at = block.constData() + 4;
    for (std::int32_t i = 0; i < count; ++i, at += ToolbarButton::kRecordSize) {
        ToolbarButton button;
        button.image = std::int32_t(readUint32(at));
        button.command = std::int32_t(readUint32(at + 4));
        button.state = std::uint8_t(at[8]);
        button.style = std::uint8_t(at[9]);
        // Bytes 10 and 11 are reserved and skipped.
        button.data = readUint32(at + 12);
        button.stringIndex = std::int32_t(readUint32(at + 16));
        buttons.push_back(button);
    }
    return buttons;
}

QByteArray EncodeState(std::int32_t version, const std::vector<ToolbarButton>& buttons)
{
    QByteArray state;
    appendUint32(state, std::uint32_t(version));
    state.append(Encode(buttons));
    return state;
}

std::optional<std::pair<std::int32_t, QByteArray>> SplitState(const QByteArray& state)
{
    if (state.size() < 4)
        return std::nullopt;
    return std::make_pair(std::int32_t(readUint32(state.constData())), state.mid(4));
}

std::optional<DefinitionValues> CheckDefinition(const QString& name, std::optional<int> id,
                                                std::optional<int> dockable,
                                                std::optional<int> columns,
                                                std::optional<int> buttons)
{
    if (name.isEmpty() || !id || *id <= 0 || *id > 0xFFFF)
        return std::nullopt;
    if (dockable.value_or(0) < 0 || dockable.value_or(0) > 1 || columns.value_or(0) < 0
        || !buttons || *buttons < 1)
        return std::nullopt;
    DefinitionValues values;
    values.id = std::uint16_t(*id);
    values.dockable = dockable.value_or(0);
    values.columns = columns.value_or(0);
    // Too many buttons are cut to the limit, not refused: 20000 gives 10000.
    values.buttons = std::min(*buttons, kMaxDefinitionButtons);
    return values;
}

// With 2 columns, the list A, B, separator, C first marks B, then moves that mark to the
// separator, and C starts a new count. The last row gets a mark only when it is full or ends in a
// separator.
void WrapColumns(std::vector<ToolbarButton>& buttons, int columns)
{
    if (columns <= 0)
        return;
    int sinceWrap = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ToolbarButton& button = buttons[i];
        // Old row ends are dropped first, so a second run gives the same result.
        button.state &= std::uint8_t(~ToolbarButton::kStateWrap);
        if (button.IsSeparator()) {
            // A separator right after a row end would leave an empty row: it ends that row.
            if (sinceWrap == 0 && i > 0)
                buttons[i - 1].state &= std::uint8_t(~ToolbarButton::kStateWrap);
            button.state |= ToolbarButton::kStateWrap;
            sinceWrap = 0;
            continue;
        }
        if (++sinceWrap == columns) {
            button.state |= ToolbarButton::kStateWrap;
            sinceWrap = 0;
        }
    }
}

} // namespace ToolbarLayoutBlock
