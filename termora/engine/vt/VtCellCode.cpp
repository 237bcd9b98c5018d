#include "termora/engine/vt/VtCellCode.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <utility>

namespace {

// The wide and full-width ranges (inclusive).
constexpr std::array<std::pair<char32_t, char32_t>, 19> kWide = {{
    {0x1100, 0x115F},   // Hangul Jamo initial consonants
    {0x231A, 0x231B},   // watch, hourglass
    {0x2329, 0x232A},   // angle brackets
    {0x23E9, 0x23EC},
    {0x2E80, 0x303E},   // CJK radicals to CJK symbols and punctuation
    {0x3041, 0x33FF},   // kana, bopomofo, compatibility
    {0x3400, 0x4DBF},   // CJK extension A
    {0x4E00, 0x9FFF},   // CJK unified ideographs
    {0xA000, 0xA4CF},   // Yi
    {0xA960, 0xA97F},   // Hangul Jamo extended A
    {0xAC00, 0xD7A3},   // Hangul syllables
    {0xF900, 0xFAFF},   // CJK compatibility ideographs
    {0xFE10, 0xFE19},   // vertical forms
    {0xFE30, 0xFE6F},   // CJK compatibility forms, small forms
    {0xFF00, 0xFF60},   // full-width forms
    {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, // pictographs, emoticons
    {0x1F900, 0x1F9FF}, // supplemental symbols and pictographs
    {0x20000, 0x3FFFD}, // CJK extensions B and later
}};

} // namespace

int VtCellCode::Width(char32_t character)
{
    if (character < 0x300)
        return 1;
    switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return 0;
    case QChar::Other_Format:
        // Zero-width space and joiners, directional marks.
        return 0;
    default:
        break;
    }
    const auto wide = std::find_if(kWide.begin(), kWide.end(), [character](const auto& range) {
        return character >= range.first && character <= range.second;
    });
    return wide != kWide.end() ? 2 : 1;
}

QString VtCellCode::CodeText(const ScreenCell& cell)
{
    if (cell.characterSet == WideSecond)
        return QString();
    const char32_t code = CodePointOf(cell);
    QString text = QString::fromUcs4(&code, 1);
    if (const char16_t mark = MarkOf(cell))
        text.append(QChar(mark));
    return text;
}
