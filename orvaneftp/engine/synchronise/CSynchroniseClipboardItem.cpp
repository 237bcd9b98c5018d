/*
 * Packs one row of the synchronise list into a flat byte record and unpacks it again. WriteTo
 * appends to a block, so records lie back to back; ReadFrom starts at an offset and reports the
 * size it used, which leads to the next record. Both must name the fields in the same order, Count
 * before Kind, although the constructor takes kind first.
 */
#include "orvaneftp/engine/synchronise/CSynchroniseClipboardItem.h"

#include <cstring>

namespace {

void PutRowNumber(QByteArray& block, int value)
{
    // Unsigned, so that the shifts are well defined for negatives too: -1 becomes FF FF FF FF.
    const uint32_t word = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        block.append(char((word >> (8 * i)) & 0xFF));
}

bool GetRowNumber(const QByteArray& block, qsizetype& at, int& value)
{
    if (at < 0 || block.size() - at < 4)
        return false;
    uint32_t word = 0;
    // Without the step through uint8_t, a byte of 0x80 or above could be sign-extended and spoil
    // the higher bytes.
    for (int i = 0; i < 4; ++i)
        word |= uint32_t(uint8_t(block[at + i])) << (8 * i);
    value = int(word);
    at += 4;
    return true;
}

bool GetRowText(const QByteArray& block, qsizetype& at, QString& text)
{
    const qsizetype zero = block.indexOf('\0', at);
    if (zero < 0)
        return false;
    text = QString::fromUtf8(block.constData() + at, zero - at);
    // Steps over the zero; this may land on the end of the block, where the next read fails.
    at = zero + 1;
    return true;
}

} // namespace

CSynchroniseClipboardItem::CSynchroniseClipboardItem(int kind, int count, int row,
                                                     const QString& localName,
                                                     const QString& remoteName,
                                                     const QString& resultText, int image, int code)
    : Kind(kind), Count(count), Row(row), LocalName(localName), RemoteName(remoteName),
      ResultText(resultText), Image(image), Code(code)
{
}

qsizetype CSynchroniseClipboardItem::RecordSize() const
{
    // 23 is five numbers of 4 bytes plus three zeros: texts of 5, 5 and 0 bytes make a record of
    // 33.
    return LocalName.toUtf8().size() + RemoteName.toUtf8().size() + ResultText.toUtf8().size() + 23;
}

void CSynchroniseClipboardItem::WriteTo(QByteArray& block) const
{
    PutRowNumber(block, Count);
    PutRowNumber(block, Kind);
    PutRowNumber(block, Row);
    for (const QString* text : {&LocalName, &RemoteName, &ResultText}) {
        block.append(text->toUtf8());
        block.append('\0');
    }
    PutRowNumber(block, Image);
    PutRowNumber(block, Code);
}

bool CSynchroniseClipboardItem::ReadFrom(const QByteArray& block, qsizetype offset, qsizetype& size)
{
    qsizetype at = offset;
    // On failure the fields read so far are already changed, while size is left alone.
    if (!GetRowNumber(block, at, Count) || !GetRowNumber(block, at, Kind)
        || !GetRowNumber(block, at, Row) || !GetRowText(block, at, LocalName)
        || !GetRowText(block, at, RemoteName) || !GetRowText(block, at, ResultText)
        || !GetRowNumber(block, at, Image) || !GetRowNumber(block, at, Code))
        return false;
    size = at - offset;
    return true;
}
