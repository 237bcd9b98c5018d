#include "termora/engine/vt/VtCommandTables.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kList = VtCommandRow::kParameterList;
using F = VtFamily;

} // namespace

const std::array<VtCommandRow, 21> Vt52CommandTable = {{
    {"A", 0, &F::CursorUp},
    {"B", 0, &F::CursorDown},
    {"C", 0, &F::CursorForward},
    {"D", 0, &F::CursorBackward},
    {"F", 0, &F::Vt52GraphicsOn},
    {"G", 0, &F::Vt52GraphicsOff},
    {"H", 0, &F::Vt52Home},
    {"I", 0, &F::ReverseIndex},
    {"J", 0, &F::Vt52EraseToEnd},
    {"K", 0, &F::EraseLine},
    {"V", 0, &F::Vt52PrintLine},
    {"W", 0, &F::Vt52PrinterOn},
    {"X", 0, &F::Vt52PrinterOff},
    {"Y", 2, &F::CursorPosition},
    {"Z", 0, &F::Vt52Identify},
    {"]", 0, &F::Vt52PrintScreen},
    {"^", 0, &F::Vt52AutoPrintOn},
    {"-", 0, &F::Vt52AutoPrintOff},
    {"=", 0, &F::KeypadApplication},
    {">", 0, &F::KeypadNumeric},
    {"<", 0, &F::EnterAnsiMode},
}};

const std::array<VtCommandRow, 134> VtCommandTable = {{
    // Prefixes of longer sequences.
    {" ", kList, nullptr},
    {"[", kList, nullptr},
    {"[?", kList, nullptr},
    {"[ ", kList, nullptr},
    {"[=", kList, nullptr},
    {"\"", kList, nullptr},
    {"[\"", kList, nullptr},
    {"Z", 0, &F::DeviceAttributes},
    {"(", 1, &F::DesignateCharacterSet},
    {")", 1, &F::DesignateCharacterSet},
    {"*", 1, &F::DesignateCharacterSet},
    {"+", 1, &F::DesignateCharacterSet},
    {"#", 1, &F::LineAttributes},
    {"=", 0, &F::KeypadApplication},
    {">", 0, &F::KeypadNumeric},
    {"<", 0, &F::EnterAnsiMode},
    {"[?i", kList, &F::PrivateMediaCopy},
    {"[q", kList, &F::LoadLeds},
    {"[r", kList, &F::SetMargins},
    {"[s", kList, &F::SavePosition},
    {"[u", kList, &F::RestorePosition},
    {"[x", kList, &F::RequestTerminalParameters},
    {"[y", kList, &F::NoOperation},
    {"[\"p", kList, &F::SetConformanceLevel},
    {" F", 0, &F::NoOperation},
    {" G", 0, &F::NoOperation},
    {"a", 0, &F::NoOperation},
    {"b", 0, &F::NoOperation},
    {"c", 0, &F::FullReset},
    {"D", 0, &F::Index},
    {"E", 0, &F::NextLine},
    {"F", 0, &F::NoOperation},
    {"G", 0, &F::NoOperation},
    {"H", 0, &F::SetTabStop},
    {"I", 0, &F::NoOperation},
    {"J", 0, &F::NoOperation},
    {"K", 0, &F::NoOperation},
    {"L", 0, &F::NoOperation},
    {"M", 0, &F::ReverseIndex},
    {"n", 0, &F::LockingShift2},
    {"N", 0, &F::SingleShift2},
    {"o", 0, &F::LockingShift3},
    {"O", 0, &F::SingleShift3},
    {"P", 0, &F::DeviceControlString},
    {"Q", 0, &F::NoOperation},
    {"R", 0, &F::NoOperation},
    {"S", 0, &F::NoOperation},
    {"T", 0, &F::NoOperation},
    {"U", 0, &F::NoOperation},
    {"V", 0, &F::NoOperation},
    {"W", 0, &F::NoOperation},
    {"\\", 0, &F::NoOperation},
    {"]", 0, &F::OperatingSystemCommand},
    {"^", 0, &F::NoOperation},
    {"~", 0, &F::LockingShift1Right},
    {"}", 0, &F::LockingShift2Right},
    {"|", 0, &F::LockingShift3Right},
    {"[A", kList, &F::CursorUp},
    {"[a", kList, &F::CursorForward},
    {"[B", kList, &F::CursorDown},
    {"[ B", kList, &F::NoOperation},
    {"[C", kList, &F::CursorForward},
    {"[ C", kList, &F::NoOperation},
    {"[c", kList, &F::DeviceAttributes},
    {"[D", kList, &F::CursorBackward},
    {"[ D", kList, &F::NoOperation},
    {"[d", kList, &F::CursorRow},
    {"[e", kList, &F::CursorDown},
    {"[E", kList, &F::CursorNextLine},
    {"[ E", kList, &F::NoOperation},
    {"[f", kList, &F::CursorPosition},
    {"[F", kList, &F::CursorPrecedingLine},
    {"[ F", kList, &F::NoOperation},
    {"[G", kList, &F::CursorColumn},
    {"[ G", kList, &F::NoOperation},
    {"[g", kList, &F::ClearTabStops},
    {"[H", kList, &F::CursorPosition},
    {"[ H", kList, &F::NoOperation},
    {"[h", kList, &F::SetMode},
    {"[?h", kList, &F::SetPrivateMode},
    {"[i", kList, &F::MediaCopy},
    {"[J", kList, &F::EraseDisplay},
    {"[?J", kList, &F::SelectiveEraseDisplay},
    {"[K", kList, &F::EraseLine},
    {"[?K", kList, &F::SelectiveEraseLine},
    {"[L", kList, &F::InsertLines},
    {"[l", kList, &F::ResetMode},
    {"[?l", kList, &F::ResetPrivateMode},
    {"[M", kList, &F::DeleteLines},
    {"[m", kList, &F::SetGraphicRendition},
    {"[N", kList, &F::NoOperation},
    {"[n", kList, &F::DeviceStatusReport},
    {"[?n", kList, &F::PrivateStatusReport},
    {"[O", kList, &F::NoOperation},
    {"[o", kList, &F::NoOperation},
    {"[P", kList, &F::DeleteCharacters},
    {"[Q", kList, &F::NoOperation},
    {"[S", kList, &F::ScrollUpLines},
    {"[T", kList, &F::ScrollDownLines},
    {"[U", kList, &F::NoOperation},
    {"[V", kList, &F::NoOperation},
    {"[W", kList, &F::NoOperation},
    {"[X", kList, &F::EraseCharacters},
    {"[Y", kList, &F::NoOperation},
    {"[Z", kList, &F::BackwardTab},
    {"[@", kList, &F::InsertCharacters},
    {"['", kList, &F::CursorColumn},
    {"[`", kList, &F::CursorColumn},
    {"[b", kList, &F::RepeatCharacter},
    {"[I", kList, &F::ForwardTab},
    {"[ A", kList, &F::ShiftRight},
    {"[ @", kList, &F::ShiftLeft},
    {"[=A", kList, &F::NoOperation},
    {"[=B", kList, &F::NoOperation},
    {"[=C", kList, &F::NoOperation},
    {"[=D", kList, &F::NoOperation},
    {"[=E", kList, &F::NoOperation},
    {"[=F", kList, &F::SetPcForeground},
    {"[=g", kList, &F::NoOperation},
    {"[=G", kList, &F::SetPcBackground},
    {"[=H", kList, &F::NoOperation},
    {"[=I", kList, &F::NoOperation},
    {"[=J", kList, &F::NoOperation},
    {"[=K", kList, &F::NoOperation},
    {"[=L", kList, &F::NoOperation},
    {"[=M", kList, &F::NoOperation},
    // Never reached (the rows above win); kept so the table keeps its known order.
    {"[s", kList, &F::SavePosition},
    {"[u", kList, &F::RestorePosition},
    {"[z", kList, &F::NoOperation},
    {"7", 0, &F::SaveCursor},
    {"8", 0, &F::RestoreCursor},
    {"Q", 0, &F::NoOperation},
    {"\"q", kList, &F::SelectCharacterAttribute},
    {"[\"q", kList, &F::SelectCharacterAttribute},
}};

const std::array<std::uint8_t, 128> OemGraphicsTable = [] {
    std::array<std::uint8_t, 128> table {};
    for (int i = 0; i < 128; ++i)
        table[std::size_t(i)] = std::uint8_t(0x80 + i);
    // Box-drawing characters of the PC code page as glyph numbers (CF and D6 have no glyph).
    static constexpr std::uint8_t kBoxes[][2] = {
        {0xB3, 0x19}, {0xB4, 0x16}, {0xB5, 0x16}, {0xB6, 0x16}, {0xB7, 0x0C}, {0xB8, 0x0C},
        {0xB9, 0x16}, {0xBA, 0x19}, {0xBB, 0x0C}, {0xBC, 0x0B}, {0xBD, 0x0B}, {0xBE, 0x0B},
        {0xBF, 0x0C}, {0xC0, 0x0E}, {0xC1, 0x17}, {0xC2, 0x18}, {0xC3, 0x15}, {0xC4, 0x12},
        {0xC5, 0x0F}, {0xC6, 0x15}, {0xC7, 0x15}, {0xC8, 0x0E}, {0xC9, 0x0D}, {0xCA, 0x17},
        {0xCB, 0x18}, {0xCC, 0x15}, {0xCD, 0x12}, {0xCE, 0x17}, {0xD0, 0x17}, {0xD1, 0x18},
        {0xD2, 0x18}, {0xD3, 0x0E}, {0xD4, 0x0E}, {0xD5, 0x0D}, {0xD7, 0x0F}, {0xD8, 0x0F},
        {0xD9, 0x0B}, {0xDA, 0x0D},
    };
    for (const auto& box : kBoxes)
        table[std::size_t(box[0] - 0x80)] = box[1];
    return table;
}();

const std::array<std::uint8_t, 32> LineDrawingFontTable = {{
    0x20, 0x04, 0xB1, 0x09, 0x0C, 0x0D, 0x0A, 0xF8, 0xF1, 0x0A, 0x0B, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5,
    0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0x20, 0x9C, 0xF9,
}};

namespace {

// The rows of a table by the first character of their text, in table order, so that a search
// compares only the rows that can match.
class VtCommandIndex
{
public:
    explicit VtCommandIndex(std::span<const VtCommandRow> table)
    {
        for (std::size_t i = 0; i < table.size(); ++i)
            m_rows[std::uint8_t(table[i].text[0]) & 0x7F].push_back(int(i));
    }
    const std::vector<int>& Rows(char first) const { return m_rows[std::uint8_t(first) & 0x7F]; }

private:
    std::array<std::vector<int>, 128> m_rows;
};

} // namespace

int FindVtCommand(std::span<const VtCommandRow> table, const char* text, int length, int count)
{
    if (length <= 0 || std::uint8_t(text[0]) >= 0x80)
        return -1;
    static const VtCommandIndex vt52Index(Vt52CommandTable);
    static const VtCommandIndex vtIndex(VtCommandTable);
    const VtCommandIndex* index = nullptr;
    if (table.data() == Vt52CommandTable.data() && table.size() == Vt52CommandTable.size())
        index = &vt52Index;
    else if (table.data() == VtCommandTable.data() && table.size() == VtCommandTable.size())
        index = &vtIndex;

    const auto matches = [&](int row) {
        const VtCommandRow& entry = table[std::size_t(row)];
        return std::strncmp(entry.text, text, std::size_t(length)) == 0
            && entry.text[length] == '\0' && (count < 0 || entry.count == count);
    };
    if (index) {
        for (int row : index->Rows(text[0]))
            if (matches(row))
                return row;
        return -1;
    }
    for (std::size_t row = 0; row < table.size(); ++row)
        if (matches(int(row)))
            return int(row);
    return -1;
}
