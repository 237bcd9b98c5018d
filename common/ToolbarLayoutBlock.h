#pragma once
// The binary forms of a toolbar's button layout. A layout block is a 32-bit count followed by
// that many 20-byte button records; a state block (the settings value) is a 32-bit version
// followed by a layout block. All numbers little-endian. Blocks come from settings files and old
// archives, so decoding checks the count against the length before it reads a record.

#include "common/ToolbarButton.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace ToolbarLayoutBlock {

QByteArray Encode(const std::vector<ToolbarButton>& buttons);
// The buttons of a layout block; nothing when the block is shorter than its count says (count x
// 20 + 4 bytes) or the count is negative. Bytes past the records are ignored.
std::optional<std::vector<ToolbarButton>> Decode(const QByteArray& block);

QByteArray EncodeState(std::int32_t version, const std::vector<ToolbarButton>& buttons);
// The version of a state block and its layout block; nothing when shorter than 4 bytes.
std::optional<std::pair<std::int32_t, QByteArray>> SplitState(const QByteArray& state);

// A toolbar definition of a settings section ("Name", "ID", "Dockable", "Columns", "Buttons", then
// "Button_0" ...) is checked before anything of it is used: a name, an id of 1 to 0xFFFF, dockable
// 0 or 1, columns not negative and at least one button (a missing number counts as none). The
// button count is bounded, so that a damaged count never makes a reader walk or allocate beyond
// what a toolbar can hold.
constexpr int kMaxDefinitionButtons = 10000;
struct DefinitionValues
{
    std::uint16_t id = 0;
    int dockable = 0;
    int columns = 0;
    int buttons = 0; // at most kMaxDefinitionButtons
};
std::optional<DefinitionValues> CheckDefinition(const QString& name, std::optional<int> id,
                                                std::optional<int> dockable,
                                                std::optional<int> columns,
                                                std::optional<int> buttons);

// Row ends after every `columns` buttons, a separator always ending its row (and taking the row
// end of the button before it, so that no empty row shows); columns 0 or less changes nothing.
void WrapColumns(std::vector<ToolbarButton>& buttons, int columns);

} // namespace ToolbarLayoutBlock
