#pragma once
// 8-bit job text in UTF-8 as the UTF-16 (little-endian) text the print paths read: a sequence
// that a block cuts off is completed by the next block, an initial byte order mark is dropped,
// and a byte that is no UTF-8 becomes U+FFFD.

#include "common/printing/DataBlockTranslator.h"

#include <QStringDecoder>

class Utf8TextTranslator : public DataBlockTranslator
{
public:
    void Start(qint64 inputSize) override;
    int Translate(QByteArrayView block, bool last, QByteArray& out) override;

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
