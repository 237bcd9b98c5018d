#pragma once
// The 3270 query replies of one terminal model, by slot.
//
// Usable Area and Implicit Partition are the set's own copies, patched for the model's size when
// the set is made; every other slot refers to the shared template. The 3270 data-stream code picks
// the slots it sends and patches its outgoing copies (Summary, Character Sets, DDM, Implicit
// Partition).

#include <array>
#include <cstdint>
#include <span>

class QueryReplySet3270
{
public:
    enum Slot {
        Summary = 0,                   // X'80'
        UsableArea = 1,                // X'81', patched for the model
        CharacterSets = 2,             // X'85'
        Color = 3,                     // X'86'
        Highlighting = 4,              // X'87'
        ImplicitPartition = 5,         // X'A6', patched for the model
        FieldValidation = 6,           // X'8A'
        DistributedDataManagement = 7, // X'95'
        DataChaining = 8,              // X'98'
        AuxiliaryDevice = 9,           // X'9E'
        ReplyModes = 10,               // X'88'
        Reply9F = 11,                  // X'9F'
        Unused = 12,                   // always empty
        CharacterSetsDbcs = 13,        // X'85', double-byte variant
        DbcsAsia = 14,                 // X'91'
        SlotCount = 15
    };

    // Usable Area: columns, rows and rows x columns (kept to 16 bits); Implicit Partition: columns
    // and rows as the alternate size, the default size left at 80 x 24.
    QueryReplySet3270(std::uint16_t rows, std::uint16_t columns);

    QueryReplySet3270(const QueryReplySet3270&) = delete;
    QueryReplySet3270& operator=(const QueryReplySet3270&) = delete;

    // The reply's bytes, its length field included; empty for Unused or a slot out of range.
    std::span<const std::uint8_t> Reply(int slot) const;

private:
    std::array<std::uint8_t, 27> m_usableArea;
    std::array<std::uint8_t, 17> m_implicitPartition;
};
