#include "common/printing/Utf8TextTranslator.h"

void Utf8TextTranslator::Start(qint64 inputSize)
{
    Q_UNUSED(inputSize);
    m_decoder = QStringDecoder(QStringDecoder::Utf8);
}

int Utf8TextTranslator::Translate(QByteArrayView block, bool last, QByteArray& out)
{
    QString text = m_decoder.decode(block);
    // A sequence the file ends in the middle of.
    if (last)
        text += m_decoder.decode(QByteArrayView());
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char* bytes = out.data() + start;
    for (const QChar c : std::as_const(text)) {
        *bytes++ = static_cast<char>(c.unicode() & 0xFF);
        *bytes++ = static_cast<char>(c.unicode() >> 8);
    }
    return 0;
}
