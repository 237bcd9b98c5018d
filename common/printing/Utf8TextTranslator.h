#pragma once
// 8-bit job text in UTF-8 as the UTF-16 (little-endian) text the print paths read: a sequence
// that a block cuts off is completed by the next block, so the text is the same however the file
// is cut; an initial byte order mark is dropped, and a byte that is no UTF-8 (a sequence the file
// ends in the middle of too) becomes U+FFFD.

#include "common/printing/DataBlockTranslator.h"

class Utf8TextTranslator : public DataBlockTranslator
{
public:
    void Start(qint64 inputSize) override;
    int Translate(QByteArrayView block, bool last, QByteArray& out) override;

    // The text of a whole file, as the blocks give it.
    static QString Decode(QByteArrayView bytes, bool atStart);

private:
    // The start of a sequence the block's end cuts off (the whole size when none is).
    static qsizetype CutPoint(QByteArrayView bytes);

    QByteArray m_held;
    bool m_started = false;
};
