/*
 * Holds the address code table, the reference strings for trace lines and the structured field
 * names, with a linear lookup that turns a received code into its row.
 */
#include "termora/engine/tn3270/Tn3270Codes.h"

namespace tn3270 {

// The index is the 6-bit value: address 80 is 1 * 64 + 16, so it is sent as 0xC1 0x50.
const std::array<std::uint8_t, 64> kAddressCodes = {
    0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C,
    0x4D, 0x4E, 0x4F, 0x50, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9,
    0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6,
    0xE7, 0xE8, 0xE9, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0xF0, 0xF1, 0xF2, 0xF3,
    0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
};

namespace {
constexpr const char* kStructuredFields = "3270 data stream, structured fields";
} // namespace

const char* const kCommandsReference = "3270 data stream, commands";
const char* const kOrdersReference = "3270 data stream, orders";

const std::array<CodeName, 6> kStructuredFieldNames = {{
    {SfReadPartition, "Read Partition", kStructuredFields},
    {SfEraseReset, "Erase/Reset", kStructuredFields},
    {SfSetReplyMode, "Set Reply Mode", kStructuredFields},
    {SfPrinterEndOfJob, "End of Print Job", kStructuredFields},
    {SfOutbound3270, "Outbound 3270DS", kStructuredFields},
    {SfFileTransfer, "Data Transfer", "IND$FILE file transfer, DFT mode"},
}};

// The answer points into the caller's table, so it lives as long as that table; the first row with
// the code wins.
const CodeName* FindCodeName(std::span<const CodeName> table, std::uint8_t code)
{
    for (const CodeName& row : table)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace tn3270
