#pragma once
// The 3270 query replies a terminal model answers a Read Partition Query with.
//
// Each reply is a structured field as it goes to the host: a 16-bit length (high byte first,
// counting itself), 0x81 (Query Reply) and the reply's code. Templates whose size fields depend on
// the model (Usable Area, Implicit Partition) are copied and patched per model by QueryReplySet3270;
// the others are shared by every model. Fields the session fills at send time (code page
// identifiers, DDM limits, Implicit Partition sizes) hold zero or the 80 x 24 default here.

#include <array>
#include <cstddef>
#include <cstdint>

namespace queryreply3270 {

// Offsets of the size fields in the Usable Area and Implicit Partition replies.
constexpr int kUsableAreaColumns = 6;
constexpr int kUsableAreaRows = 8;
constexpr int kUsableAreaBufferSize = 21;
constexpr int kImplicitPartitionDefaultColumns = 9;
constexpr int kImplicitPartitionDefaultRows = 11;
constexpr int kImplicitPartitionAlternateColumns = 13;
constexpr int kImplicitPartitionAlternateRows = 15;

// clang-format off

// Summary: the codes of the replies a Query answers with. The session appends X'95' (DFT waiting)
// and X'91' (double-byte mode) to its outgoing copy.
inline constexpr std::array<std::uint8_t, 11> kSummary = {
    0x00, 0x0B, 0x81, 0x80,
    0x80, 0x81, 0x85, 0x86, 0x87, 0x88, 0xA6,
};

// Usable Area: 12/14-bit addressing; width, height (bytes 6-9) and buffer size (21-22) per model.
inline constexpr std::array<std::uint8_t, 27> kUsableArea = {
    0x00, 0x1B, 0x81, 0x81,
    0x01, 0x00,
    0x00, 0x00,             // columns
    0x00, 0x00,             // rows
    0x00, 0x00, 0x02, 0x00, 0x89, 0x00, 0x02, 0x00, 0x85, 0x09, 0x10,
    0x00, 0x00,             // rows x columns
    0x00, 0x00, 0x00, 0x00,
};

// Character Sets: one descriptor; its CGCSGID (bytes 16-19) comes from the session's code page.
inline constexpr std::array<std::uint8_t, 27> kCharacterSets = {
    0x00, 0x1B, 0x81, 0x85,
    0x82, 0x00, 0x0D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
    0x02, 0xB9, 0x00, 0x25,
    0x01, 0x00, 0xF1, 0x03, 0xC3, 0x01, 0x36,
};

// Character Sets for double-byte host code pages: three descriptors of 11 bytes.
inline constexpr std::array<std::uint8_t, 46> kCharacterSetsDbcs = {
    0x00, 0x2E, 0x81, 0x85,
    0x8E, 0x00, 0x0C, 0x18, 0x00, 0x00, 0x00, 0x00, 0x0B,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB9, 0x00, 0x25,
    0x80, 0x20, 0xF8, 0x18, 0x18, 0x41, 0x7F, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0xF1, 0x00, 0x00, 0x00, 0x00, 0x03, 0xC3, 0x01, 0x36,
};

// Color: eight pairs; the default colour shows as green (F4), the seven colours as themselves.
inline constexpr std::array<std::uint8_t, 22> kColor = {
    0x00, 0x16, 0x81, 0x86,
    0x00, 0x08, 0x00, 0xF4,
    0xF1, 0xF1, 0xF2, 0xF2, 0xF3, 0xF3, 0xF4, 0xF4, 0xF5, 0xF5, 0xF6, 0xF6, 0xF7, 0xF7,
};

// Highlighting: six pairs; default as normal, then normal, blink, reverse, underscore, intensify.
inline constexpr std::array<std::uint8_t, 17> kHighlighting = {
    0x00, 0x11, 0x81, 0x87,
    0x06, 0x00, 0xF0, 0xF0, 0xF0, 0xF1, 0xF1, 0xF2, 0xF2, 0xF4, 0xF4, 0xF8, 0xF8,
};

// Reply Modes: field, extended field, character.
inline constexpr std::array<std::uint8_t, 7> kReplyModes = {
    0x00, 0x07, 0x81, 0x88,
    0x00, 0x01, 0x02,
};

inline constexpr std::array<std::uint8_t, 5> kFieldValidation = {
    0x00, 0x05, 0x81, 0x8A,
    0x00,
};

inline constexpr std::array<std::uint8_t, 11> kDbcsAsia = {
    0x00, 0x0B, 0x81, 0x91,
    0x00, 0x03, 0x01, 0x80, 0x03, 0x02, 0x01,
};

// Distributed Data Management: the two limits (bytes 6-7, 8-9) are the file-transfer buffer size,
// filled at send time.
inline constexpr std::array<std::uint8_t, 12> kDistributedDataManagement = {
    0x00, 0x0C, 0x81, 0x95,
    0x00, 0x00,
    0x00, 0x00,             // inbound limit
    0x00, 0x00,             // outbound limit
    0x01, 0x01,
};

inline constexpr std::array<std::uint8_t, 6> kDataChaining = {
    0x00, 0x06, 0x81, 0x98,
    0x80, 0x00,
};

inline constexpr std::array<std::uint8_t, 15> kAuxiliaryDevice = {
    0x00, 0x0F, 0x81, 0x9E,
    0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x81, 0x01,
};

inline constexpr std::array<std::uint8_t, 6> kReply9F = {
    0x00, 0x06, 0x81, 0x9F,
    0x00, 0x00,
};

// Implicit Partition: default size (bytes 9-12) 80 x 24, alternate size (13-16) per model.
inline constexpr std::array<std::uint8_t, 17> kImplicitPartition = {
    0x00, 0x11, 0x81, 0xA6,
    0x00, 0x00, 0x0B, 0x01, 0x00,
    0x00, 0x50, 0x00, 0x18, // default columns, rows
    0x00, 0x50, 0x00, 0x18, // alternate columns, rows
};

// clang-format on

// Every template's length field must count exactly its own bytes.
template <std::size_t N> constexpr bool LengthMatches(const std::array<std::uint8_t, N>& reply)
{
    return N >= 4 && reply[0] * 256u + reply[1] == N && reply[2] == 0x81;
}

static_assert(LengthMatches(kSummary));
static_assert(LengthMatches(kUsableArea));
static_assert(LengthMatches(kCharacterSets));
static_assert(LengthMatches(kCharacterSetsDbcs));
static_assert(LengthMatches(kColor));
static_assert(LengthMatches(kHighlighting));
static_assert(LengthMatches(kReplyModes));
static_assert(LengthMatches(kFieldValidation));
static_assert(LengthMatches(kDbcsAsia));
static_assert(LengthMatches(kDistributedDataManagement));
static_assert(LengthMatches(kDataChaining));
static_assert(LengthMatches(kAuxiliaryDevice));
static_assert(LengthMatches(kReply9F));
static_assert(LengthMatches(kImplicitPartition));

} // namespace queryreply3270
