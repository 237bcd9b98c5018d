// A toolbar's state block as read from the settings or an archive. A block that decodes holds
// exactly the records its count announces, within its length; encoding them again gives the same
// records, and a block shorter than its count says never decodes.
#include "fuzz/FuzzSupport.h"

#include "common/ToolbarLayoutBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray state = fuzz::bytes(data, size);
    const auto split = ToolbarLayoutBlock::SplitState(state);
    FUZZ_CHECK(split.has_value() == (state.size() >= 4));
    if (!split)
        return 0;
    const QByteArray& block = split->second;
    const auto buttons = ToolbarLayoutBlock::Decode(block);
    if (!buttons)
        return 0;
    FUZZ_CHECK(block.size() >= 4 + qsizetype(buttons->size()) * ToolbarButton::kRecordSize);
    const QByteArray again = ToolbarLayoutBlock::Encode(*buttons);
    FUZZ_CHECK(ToolbarLayoutBlock::Decode(again) == buttons);
    FUZZ_CHECK(!ToolbarLayoutBlock::Decode(again.left(again.size() - 1)) || buttons->empty());
    return 0;
}
