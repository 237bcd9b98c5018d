#pragma once
// A translation of one input file's data that takes the file in blocks: bytes of an order that a
// block cuts off are kept for the next block, so the text is the same however the file is cut.

#include <QByteArray>
#include <QByteArrayView>

class DataBlockTranslator
{
public:
    virtual ~DataBlockTranslator() = default;
    // Starts a file of inputSize bytes.
    virtual void Start(qint64 inputSize) = 0;
    // Translates the next block (last: the file ends with it) and appends its text to out.
    // Returns 0, or the system error (errno) that fails the file.
    virtual int Translate(QByteArrayView block, bool last, QByteArray& out) = 0;
};
