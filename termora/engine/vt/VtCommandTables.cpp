/*
 * Maps the text after an escape character to the VtFamily member function that carries it out,
 * with one table for VT52 mode and one for ANSI mode. A row holds the text, a count, the handler,
 * a short name and the standard or terminal it comes from. FindVtCommand searches a table and
 * returns a row number, or -1; calling the handler is left to its caller. For these two tables it
 * goes through an index by last character, built once. Two further tables translate character
 * bytes and stand apart from the search.
 */
#include "termora/engine/vt/VtCommandTables.h"

#include <cstring>
#include <vector>

namespace {

// Short names that keep each table row on one line. kList stands in the count column of rows that
// take a parameter list instead of a fixed number of characters.
constexpr std::uint16_t kList = VtCommandRow::kParameterList;
using F = VtFamily;

} // namespace

// The same letter can mean something else here than in the ANSI table: D moves the cursor back,
// while there it is Index, and H is cursor home, while there it sets a tab stop. The caller
// therefore has to pass the table of the current mode. Y is the one row with a count, 2, for the
// row and column characters of the cursor address. Keep the array size equal to the number of
// rows, or default rows would fill the end.
const std::array<VtCommandRow, 21> Vt52CommandTable = {{
    {"A", 0, &F::CursorUp, "CUU", "DEC VT52"},
    {"B", 0, &F::CursorDown, "CUD", "DEC VT52"},
    {"C", 0, &F::CursorForward, "CUF", "DEC VT52"},
    {"D", 0, &F::CursorBackward, "CUB", "DEC VT52"},
    {"F", 0, &F::Vt52GraphicsOn, "graphics on", "DEC VT52"},
    {"G", 0, &F::Vt52GraphicsOff, "graphics off", "DEC VT52"},
    {"H", 0, &F::Vt52Home, "cursor home", "DEC VT52"},
    {"I", 0, &F::ReverseIndex, "RI", "DEC VT52"},
    {"J", 0, &F::Vt52EraseToEnd, "erase to end of screen", "DEC VT52"},
    {"K", 0, &F::EraseLine, "erase to end of line", "DEC VT52"},
    {"V", 0, &F::Vt52PrintLine, "print line", "DEC VT52"},
    {"W", 0, &F::Vt52PrinterOn, "printer controller on", "DEC VT52"},
    {"X", 0, &F::Vt52PrinterOff, "printer controller off", "DEC VT52"},
    {"Y", 2, &F::CursorPosition, "direct cursor address", "DEC VT52"},
    {"Z", 0, &F::Vt52Identify, "identify", "DEC VT52"},
    {"]", 0, &F::Vt52PrintScreen, "print screen", "DEC VT52"},
    {"^", 0, &F::Vt52AutoPrintOn, "auto print on", "DEC VT52"},
    {"-", 0, &F::Vt52AutoPrintOff, "auto print off", "DEC VT52"},
    {"=", 0, &F::KeypadApplication, "alternate keypad", "DEC VT52"},
    {">", 0, &F::KeypadNumeric, "numeric keypad", "DEC VT52"},
    {"<", 0, &F::EnterAnsiMode, "enter ANSI mode", "DEC VT52"},
}};

// The first matching row wins, so order matters wherever a text occurs twice, as "[s", "[u" and
// "Q" do. Inserting a row shifts the numbers FindVtCommand returns for the rows after it. Case
// counts: "[A" moves the cursor up, "[a" moves it forward. A prefix row has a null handler, so a
// caller must test the handler before calling it. Rows with NoOperation are different: the
// sequence is recognised and has a handler. The count is 1 where one more character completes the
// sequence, as in ESC ( B.
const std::array<VtCommandRow, 134> VtCommandTable = {{
    // Prefixes of longer sequences.
    {" ", kList, nullptr, "prefix", "ECMA-35"},
    {"[", kList, nullptr, "CSI prefix", "ECMA-48"},
    {"[?", kList, nullptr, "DEC private prefix", "DEC VT100"},
    {"[ ", kList, nullptr, "CSI SP prefix", "ECMA-48"},
    {"[=", kList, nullptr, "CSI = prefix", "SCO console"},
    {"\"", kList, nullptr, "prefix", "DEC VT220"},
    {"[\"", kList, nullptr, "CSI \" prefix", "DEC VT220"},
    {"Z", 0, &F::DeviceAttributes, "DECID", "DEC VT100"},
    {"(", 1, &F::DesignateCharacterSet, "SCS G0", "ECMA-35"},
    {")", 1, &F::DesignateCharacterSet, "SCS G1", "ECMA-35"},
    {"*", 1, &F::DesignateCharacterSet, "SCS G2", "ECMA-35"},
    {"+", 1, &F::DesignateCharacterSet, "SCS G3", "ECMA-35"},
    {"#", 1, &F::LineAttributes, "DEC line attributes", "DEC VT100"},
    {"=", 0, &F::KeypadApplication, "DECKPAM", "DEC VT100"},
    {">", 0, &F::KeypadNumeric, "DECKPNM", "DEC VT100"},
    {"<", 0, &F::EnterAnsiMode, "DECANM", "DEC VT100"},
    {"[?i", kList, &F::PrivateMediaCopy, "DEC MC", "DEC VT220"},
    {"[q", kList, &F::LoadLeds, "DECLL", "DEC VT100"},
    {"[r", kList, &F::SetMargins, "DECSTBM", "DEC VT100"},
    {"[s", kList, &F::SavePosition, "SCOSC", "SCO console"},
    {"[u", kList, &F::RestorePosition, "SCORC", "SCO console"},
    {"[x", kList, &F::RequestTerminalParameters, "DECREQTPARM", "DEC VT100"},
    {"[y", kList, &F::NoOperation, "DECTST", "DEC VT100"},
    {"[\"p", kList, &F::SetConformanceLevel, "DECSCL", "DEC VT220"},
    {" F", 0, &F::NoOperation, "S7C1T", "DEC VT220"},
    {" G", 0, &F::NoOperation, "S8C1T", "DEC VT220"},
    {"a", 0, &F::NoOperation, "INT", "ECMA-48"},
    {"b", 0, &F::NoOperation, "EMI", "ECMA-48"},
    {"c", 0, &F::FullReset, "RIS", "ECMA-48"},
    {"D", 0, &F::Index, "IND", "DEC VT100"},
    {"E", 0, &F::NextLine, "NEL", "ECMA-48"},
    {"F", 0, &F::NoOperation, "SSA", "ECMA-48"},
    {"G", 0, &F::NoOperation, "ESA", "ECMA-48"},
    {"H", 0, &F::SetTabStop, "HTS", "ECMA-48"},
    {"I", 0, &F::NoOperation, "HTJ", "ECMA-48"},
    {"J", 0, &F::NoOperation, "VTS", "ECMA-48"},
    {"K", 0, &F::NoOperation, "PLD", "ECMA-48"},
    {"L", 0, &F::NoOperation, "PLU", "ECMA-48"},
    {"M", 0, &F::ReverseIndex, "RI", "ECMA-48"},
    {"n", 0, &F::LockingShift2, "LS2", "ECMA-48"},
    {"N", 0, &F::SingleShift2, "SS2", "ECMA-48"},
    {"o", 0, &F::LockingShift3, "LS3", "ECMA-48"},
    {"O", 0, &F::SingleShift3, "SS3", "ECMA-48"},
    {"P", 0, &F::DeviceControlString, "DCS", "ECMA-48"},
    {"Q", 0, &F::NoOperation, "PU1", "ECMA-48"},
    {"R", 0, &F::NoOperation, "PU2", "ECMA-48"},
    {"S", 0, &F::NoOperation, "STS", "ECMA-48"},
    {"T", 0, &F::NoOperation, "CCH", "ECMA-48"},
    {"U", 0, &F::NoOperation, "MW", "ECMA-48"},
    {"V", 0, &F::NoOperation, "SPA", "ECMA-48"},
    {"W", 0, &F::NoOperation, "EPA", "ECMA-48"},
    {"\\", 0, &F::NoOperation, "ST", "ECMA-48"},
    {"]", 0, &F::OperatingSystemCommand, "OSC", "ECMA-48"},
    {"^", 0, &F::NoOperation, "PM", "ECMA-48"},
    {"~", 0, &F::LockingShift1Right, "LS1R", "ECMA-48"},
    {"}", 0, &F::LockingShift2Right, "LS2R", "ECMA-48"},
    {"|", 0, &F::LockingShift3Right, "LS3R", "ECMA-48"},
    {"[A", kList, &F::CursorUp, "CUU", "ECMA-48"},
    {"[a", kList, &F::CursorForward, "HPR", "ECMA-48"},
    {"[B", kList, &F::CursorDown, "CUD", "ECMA-48"},
    {"[ B", kList, &F::NoOperation, "GSM", "ECMA-48"},
    {"[C", kList, &F::CursorForward, "CUF", "ECMA-48"},
    {"[ C", kList, &F::NoOperation, "GSS", "ECMA-48"},
    {"[c", kList, &F::DeviceAttributes, "DA", "ECMA-48"},
    {"[D", kList, &F::CursorBackward, "CUB", "ECMA-48"},
    {"[ D", kList, &F::NoOperation, "FNT", "ECMA-48"},
    {"[d", kList, &F::CursorRow, "VPA", "ECMA-48"},
    {"[e", kList, &F::CursorDown, "VPR", "ECMA-48"},
    {"[E", kList, &F::CursorNextLine, "CNL", "ECMA-48"},
    {"[ E", kList, &F::NoOperation, "TSS", "ECMA-48"},
    {"[f", kList, &F::CursorPosition, "HVP", "ECMA-48"},
    {"[F", kList, &F::CursorPrecedingLine, "CPL", "ECMA-48"},
    {"[ F", kList, &F::NoOperation, "JFY", "ECMA-48"},
    {"[G", kList, &F::CursorColumn, "CHA", "ECMA-48"},
    {"[ G", kList, &F::NoOperation, "SPI", "ECMA-48"},
    {"[g", kList, &F::ClearTabStops, "TBC", "ECMA-48"},
    {"[H", kList, &F::CursorPosition, "CUP", "ECMA-48"},
    {"[ H", kList, &F::NoOperation, "QUAD", "ECMA-48"},
    {"[h", kList, &F::SetMode, "SM", "ECMA-48"},
    {"[?h", kList, &F::SetPrivateMode, "DECSET", "DEC VT100"},
    {"[i", kList, &F::MediaCopy, "MC", "ECMA-48"},
    {"[J", kList, &F::EraseDisplay, "ED", "ECMA-48"},
    {"[?J", kList, &F::SelectiveEraseDisplay, "DECSED", "DEC VT220"},
    {"[K", kList, &F::EraseLine, "EL", "ECMA-48"},
    {"[?K", kList, &F::SelectiveEraseLine, "DECSEL", "DEC VT220"},
    {"[L", kList, &F::InsertLines, "IL", "ECMA-48"},
    {"[l", kList, &F::ResetMode, "RM", "ECMA-48"},
    {"[?l", kList, &F::ResetPrivateMode, "DECRST", "DEC VT100"},
    {"[M", kList, &F::DeleteLines, "DL", "ECMA-48"},
    {"[m", kList, &F::SetGraphicRendition, "SGR", "ECMA-48"},
    {"[N", kList, &F::NoOperation, "EF", "ECMA-48"},
    {"[n", kList, &F::DeviceStatusReport, "DSR", "ECMA-48"},
    {"[?n", kList, &F::PrivateStatusReport, "DEC DSR", "DEC VT100"},
    {"[O", kList, &F::NoOperation, "EA", "ECMA-48"},
    {"[o", kList, &F::NoOperation, "DAQ", "ECMA-48"},
    {"[P", kList, &F::DeleteCharacters, "DCH", "ECMA-48"},
    {"[Q", kList, &F::NoOperation, "SEE", "ECMA-48"},
    {"[S", kList, &F::ScrollUpLines, "SU", "ECMA-48"},
    {"[T", kList, &F::ScrollDownLines, "SD", "ECMA-48"},
    {"[U", kList, &F::NoOperation, "NP", "ECMA-48"},
    {"[V", kList, &F::NoOperation, "PP", "ECMA-48"},
    {"[W", kList, &F::NoOperation, "CTC", "ECMA-48"},
    {"[X", kList, &F::EraseCharacters, "ECH", "ECMA-48"},
    {"[Y", kList, &F::NoOperation, "CVT", "ECMA-48"},
    {"[Z", kList, &F::BackwardTab, "CBT", "ECMA-48"},
    {"[@", kList, &F::InsertCharacters, "ICH", "ECMA-48"},
    {"['", kList, &F::CursorColumn, "HPA (apostrophe final)", "no standard"},
    {"[`", kList, &F::CursorColumn, "HPA", "ECMA-48"},
    {"[b", kList, &F::RepeatCharacter, "REP", "ECMA-48"},
    {"[I", kList, &F::ForwardTab, "CHT", "ECMA-48"},
    {"[ A", kList, &F::ShiftRight, "SR", "ECMA-48"},
    {"[ @", kList, &F::ShiftLeft, "SL", "ECMA-48"},
    {"[=A", kList, &F::NoOperation, "border colour", "SCO console"},
    {"[=B", kList, &F::NoOperation, "bell tone", "SCO console"},
    {"[=C", kList, &F::NoOperation, "cursor type", "SCO console"},
    {"[=D", kList, &F::NoOperation, "background intensity", "SCO console"},
    {"[=E", kList, &F::NoOperation, "blink or bold", "SCO console"},
    {"[=F", kList, &F::SetPcForeground, "PC foreground", "SCO console"},
    {"[=g", kList, &F::NoOperation, "graphic character", "SCO console"},
    {"[=G", kList, &F::SetPcBackground, "PC background", "SCO console"},
    {"[=H", kList, &F::NoOperation, "reverse foreground", "SCO console"},
    {"[=I", kList, &F::NoOperation, "reverse background", "SCO console"},
    {"[=J", kList, &F::NoOperation, "graphic foreground", "SCO console"},
    {"[=K", kList, &F::NoOperation, "graphic background", "SCO console"},
    {"[=L", kList, &F::NoOperation, "erase mode", "SCO console"},
    {"[=M", kList, &F::NoOperation, "colour report", "SCO console"},
    // Never reached (the rows above win); kept so the table keeps its known order.
    {"[s", kList, &F::SavePosition, "SCOSC", "SCO console"},
    {"[u", kList, &F::RestorePosition, "SCORC", "SCO console"},
    {"[z", kList, &F::NoOperation, "CSI z", "no standard"},
    {"7", 0, &F::SaveCursor, "DECSC", "DEC VT100"},
    {"8", 0, &F::RestoreCursor, "DECRC", "DEC VT100"},
    {"Q", 0, &F::NoOperation, "PU1", "ECMA-48"},
    {"\"q", kList, &F::SelectCharacterAttribute, "DECSCA", "DEC VT220"},
    {"[\"q", kList, &F::SelectCharacterAttribute, "DECSCA", "DEC VT220"},
}};

// Entry i stands for byte 0x80 + i. Bytes first map to themselves, then the box-drawing ones are
// replaced by glyph numbers, all below 0x20. The value alone thus tells which it is, in line with
// VtCellCode::IsGlyph. For example 0xC4 is entry 0x44 and gives 0x12, while 0xCF stays 0xCF.
// Several bytes share a glyph (0xB3 and 0xBA both give 0x19), so the mapping cannot be reversed.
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
    // The subtraction needs every first value to be 0x80 or more; those listed run from 0xB3 to
    // 0xDA.
    for (const auto& box : kBoxes)
        table[std::size_t(box[0] - 0x80)] = box[1];
    return table;
}();

// An index must lie between 0 and 31. Values repeat, for instance entries 16 to 20 all hold 0xC4,
// so an index cannot be recovered from a value.
const std::array<std::uint8_t, 32> LineDrawingFontTable = {{
    0x20, 0x04, 0xB1, 0x09, 0x0C, 0x0D, 0x0A, 0xF8, 0xF1, 0x0A, 0x0B, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5,
    0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0x20, 0x9C, 0xF9,
}};

namespace {

// The rows of a table by the last character of their text, in table order, so that a search
// compares only the rows that can match (a control sequence's final byte tells most apart).
class VtCommandIndex
{
public:
    // Rows are added in ascending order, so the first match in a list is also the first match in
    // the whole table. Duplicate texts depend on this.
    explicit VtCommandIndex(std::span<const VtCommandRow> table)
    {
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Every row needs a text of at least one character: with length 0 the index length - 1
            // would wrap around.
            const std::size_t length = std::strlen(table[i].text);
            // "[h" and "[?h" both end in h and share list 0x68. The mask keeps the index within
            // the 128 lists.
            m_rows[std::uint8_t(table[i].text[length - 1]) & 0x7F].push_back(int(i));
        }
    }
    const std::vector<int>& Rows(char last) const { return m_rows[std::uint8_t(last) & 0x7F]; }

private:
    // Row numbers, which stay meaningful to the caller as positions in the table.
    std::array<std::vector<int>, 128> m_rows;
};

} // namespace

// The text need not end in a NUL, since its length is given. A negative count accepts any row with
// that text; otherwise the row's count must be equal too, so "(" is found with count 1 but not
// with 0.
int FindVtCommand(std::span<const VtCommandRow> table, const char* text, int length, int count)
{
    // The length is tested first because text[length - 1] is read next. Bytes from 0x80 up are
    // refused here, before the index's mask could fold them onto an ASCII list.
    if (length <= 0 || std::uint8_t(text[0]) >= 0x80 || std::uint8_t(text[length - 1]) >= 0x80)
        return -1;
    // Built on the first call that gets this far and then kept; C++ makes this initialisation
    // happen once even when threads race for it.
    static const VtCommandIndex vt52Index(Vt52CommandTable);
    static const VtCommandIndex vtIndex(VtCommandTable);
    const VtCommandIndex* index = nullptr;
    // The index fits only a table passed whole, so both address and size are compared. A span over
    // just the first rows has the same address, but the index could return a row beyond its end.
    if (table.data() == Vt52CommandTable.data() && table.size() == Vt52CommandTable.size())
        index = &vt52Index;
    else if (table.data() == VtCommandTable.data() && table.size() == VtCommandTable.size())
        index = &vtIndex;

    // strncmp alone would let "[" match "[A"; the NUL test demands that the row's text ends there
    // too. For a text without a NUL inside, that test runs only after all characters agreed, so a
    // shorter row is not read past its end. Looking for "[?h" tries "[h" first, fails at the
    // second character and then finds its own row.
    const auto matches = [&](int row) {
        const VtCommandRow& entry = table[std::size_t(row)];
        return std::strncmp(entry.text, text, std::size_t(length)) == 0
            && entry.text[length] == '\0' && (count < 0 || entry.count == count);
    };
    // The list holds every row with this last character, so a miss here is final and needs no full
    // scan.
    if (index) {
        for (int row : index->Rows(text[length - 1]))
            if (matches(row))
                return row;
        return -1;
    }
    // Any other table is scanned from its start with the same test, so here too the first match
    // wins.
    for (std::size_t row = 0; row < table.size(); ++row)
        if (matches(int(row)))
            return int(row);
    return -1;
}
