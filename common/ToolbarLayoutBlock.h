#pragma once
// The binary forms of a toolbar's button layout. A layout block is a 32-bit count followed by
// that many 20-byte button records; a state block (the settings value) is a 32-bit version
// followed by a layout block. All numbers little-endian. Blocks come from settings files and old
// archives, so decoding checks the count against the length before it reads a record.

#include "common/ToolbarButton.h"

#include <QByteArray>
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

} // namespace ToolbarLayoutBlock
