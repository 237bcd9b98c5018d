/*
 * Builds the size-dependent replies of one terminal model by copying two templates and patching
 * rows and columns into them, then hands out replies as views by slot. Patched slots come from the
 * object's own arrays, the others from a table of shared constants. A view of a patched reply is
 * therefore valid only while the object lives.
 */
#include "termora/model/QueryReplySet3270.h"

#include "termora/model/QueryReplyTemplates3270.h"

#include <cstddef>

namespace {

// Stores the low 16 bits, high byte first, and drops any higher ones: 132 (0x84) becomes 00 84.
void PutBigEndian16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

using Bytes = std::span<const std::uint8_t>;

// The shared templates by slot; the model's own copies stand in slots 1 and 5.
constexpr std::array<Bytes, QueryReplySet3270::SlotCount> kSharedReplies = {
    Bytes(queryreply3270::kSummary),                   // 0
    Bytes(),                                           // 1 Usable Area: own copy
    Bytes(queryreply3270::kCharacterSets),             // 2
    Bytes(queryreply3270::kColor),                     // 3
    Bytes(queryreply3270::kHighlighting),              // 4
    Bytes(),                                           // 5 Implicit Partition: own copy
    Bytes(queryreply3270::kFieldValidation),           // 6
    Bytes(queryreply3270::kDistributedDataManagement), // 7
    Bytes(queryreply3270::kDataChaining),              // 8
    Bytes(queryreply3270::kAuxiliaryDevice),           // 9
    Bytes(queryreply3270::kReplyModes),                // 10
    Bytes(queryreply3270::kReply9F),                   // 11
    Bytes(),                                           // 12 unused
    Bytes(queryreply3270::kCharacterSetsDbcs),         // 13
    Bytes(queryreply3270::kDbcsAsia),                  // 14
};

} // namespace

QueryReplySet3270::QueryReplySet3270(std::uint16_t rows, std::uint16_t columns)
    : m_usableArea(queryreply3270::kUsableArea),
      m_implicitPartition(queryreply3270::kImplicitPartition)
{
    using namespace queryreply3270;
    PutBigEndian16(&m_usableArea[kUsableAreaColumns], columns);
    PutBigEndian16(&m_usableArea[kUsableAreaRows], rows);
    // One factor is widened to unsigned 32 bits so that the product cannot overflow a signed int.
    // For 24 x 80 it is 1920 (0x0780), stored as 07 80.
    PutBigEndian16(&m_usableArea[kUsableAreaBufferSize], std::uint32_t{rows} * columns);
    PutBigEndian16(&m_implicitPartition[kImplicitPartitionAlternateColumns], columns);
    PutBigEndian16(&m_implicitPartition[kImplicitPartitionAlternateRows], rows);
}

std::span<const std::uint8_t> QueryReplySet3270::Reply(int slot) const
{
    // The two patched slots must be answered before the table is used, since their entries there
    // are empty.
    if (slot == UsableArea)
        return m_usableArea;
    if (slot == ImplicitPartition)
        return m_implicitPartition;
    // Tested while the slot is still signed; a negative one converted to size_t would index far
    // outside the table.
    if (slot < 0 || slot >= SlotCount)
        return {};
    return kSharedReplies[static_cast<std::size_t>(slot)];
}
