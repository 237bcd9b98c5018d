#pragma once
// Turns the SCS (SNA character string) data of a host print job into 8-bit text with the control
// characters the text and raw print paths understand: EBCDIC graphics become characters through a
// host code page, the formatting controls become blanks, CR, LF, FF and BS, and the page format the
// host sets (line length, margins, page length, tab stops) is tracked so that wrapping, tabs and
// vertical positioning land where the host meant them.
//
// The data comes from the network: every count and operand is limited to the bytes that are left,
// and a control whose operands are cut off by the end of the data ends the translation there.
// Every target line or column is bounded by one operand byte or by the page format, and margins
// outside the page are not taken. Even so a hostile stream could make each byte write hundreds
// (a form feed to a far top margin), so the text may be at most OutputLimit of the input: data
// that would give more is refused.
//
// The data may come in blocks (Start, then Translate for each block): the page format, the line
// and column carry over, and an order cut off by a block's end waits for the next block.

#include "common/printing/DataBlockTranslator.h"
#include "common/printing/ScsPageDefaults.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CTermoraCodePage;

class ScsInterpreter : public DataBlockTranslator
{
public:
    // flags: the job's PrinterJobFlags (the transparent-data bits are used).
    ScsInterpreter(const ScsPageDefaults& defaults, std::uint32_t flags,
                   const CTermoraCodePage& codePage);

    // Translates one input file's data, starting from the defaults' page format; nothing when
    // the text would be longer than OutputLimit(data.size()).
    std::optional<QByteArray> Interpret(QByteArrayView data);

    // The same in blocks: Start resets to the defaults' page format for a file of inputSize
    // bytes; Translate fails with EFBIG once the text passes OutputLimit(inputSize).
    void Start(qint64 inputSize) override;
    int Translate(QByteArrayView block, bool last, QByteArray& out) override;

    // The longest text the translation of inputSize bytes may give: a fixed allowance, so that
    // short jobs with wide margins and many lines print, plus a small multiple of the input.
    static constexpr qsizetype OutputLimit(qsizetype inputSize)
    {
        return kFixedOutputAllowance + kOutputPerInputByte * inputSize;
    }
    static constexpr qsizetype kFixedOutputAllowance = 1024 * 1024;
    static constexpr qsizetype kOutputPerInputByte = 8;

private:
    void Reset();
    // The next byte, or false at the end of the data.
    bool Next(std::uint8_t& value);
    // Up to count bytes (fewer at the end of the data).
    QByteArrayView Take(qsizetype count);
    // Whether the order at the position has all its bytes in the data.
    bool OrderComplete() const;

    void Graphic(std::uint8_t hostCode);
    // CR LF, the line counted, then to the left margin (NL, RNL, IRS and wrapping).
    void NewLine();
    // LF, or FF to the top margin on the last line.
    void LineFeed();
    // FF, then CR LF for each line above the top margin.
    void FormFeedToTopMargin();
    // LF up to the target line; FF to the top margin instead of passing the bottom margin.
    void LineFeedsTo(int target);
    // Blanks from column 1 to the left margin.
    void BlanksToLeftMargin();
    void Blanks(int count);
    void CarriageReturnToLeftMargin();
    void HorizontalTab();
    void VerticalTab();
    void VerticalChannel(std::uint8_t channel);
    void Transparent(QByteArrayView bytes, bool translate);
    void Command(std::uint8_t code, QByteArrayView parameters, int count);
    void SetHorizontalFormat(QByteArrayView parameters, int count);
    void SetVerticalFormat(QByteArrayView parameters, int count);
    void PresentationPosition(std::uint8_t subCode, std::uint8_t value);
    // The host character of a code as an 8-bit text byte.
    char TextByte(std::uint8_t hostCode) const { return m_textBytes[hostCode]; }

    const ScsPageDefaults m_defaults;
    const std::uint32_t m_flags;
    // The text byte of each host code. The print paths read 8-bit data in the ANSI code page
    // (Windows-1252): a character up to U+00FF is its own byte, a higher one its byte there, or
    // '?' when that code page does not hold it.
    std::array<char, 256> m_textBytes{};

    QByteArrayView m_data;
    qsizetype m_position = 0;
    QByteArray m_output;
    // The bytes of an order cut off by the end of the last block.
    QByteArray m_pending;
    // Text of the earlier blocks, and the most the file may make.
    qsizetype m_written = 0;
    qsizetype m_limit = 0;

    int m_column = 1;
    int m_line = 1;
    int m_maxPrintPosition = 0;
    int m_leftMargin = 1;
    int m_pageLength = 0;
    int m_topMargin = 1;
    int m_bottomMargin = 0;
    std::vector<int> m_horizontalTabs;
    std::vector<int> m_verticalTabs;
};
