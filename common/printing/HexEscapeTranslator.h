#pragma once
// The hex pass-through of a text job (flag HexEscapes): between the start and the end marker
// each pair of hexadecimal digits stands for one byte, which goes to the printer as it is; a pair
// that is not two digits is dropped, and one digit left at the end of the data gives its own
// value. Outside the markers the data goes through unchanged. An empty marker never matches.
//
// The data is taken in blocks of any size: bytes that may begin a marker or a pair at the end of
// a block are held for the next one, so the result is the same however the data is cut, and only
// a few bytes more than a block are in memory.

#include "common/printing/DataBlockTranslator.h"

#include <QByteArray>

class HexEscapeTranslator : public DataBlockTranslator
{
public:
    HexEscapeTranslator(QByteArray startMarker, QByteArray endMarker);

    void Start(qint64 inputSize) override;
    int Translate(QByteArrayView block, bool last, QByteArray& out) override;

private:
    bool MarkerAt(QByteArrayView data, qsizetype position, const QByteArray& marker) const;

    const QByteArray m_startMarker;
    const QByteArray m_endMarker;
    bool m_inStretch = false;
    // The end of the previous block that could not be decided without the next one.
    QByteArray m_held;
};
