#include "common/printing/Utf8TextTranslator.h"

#include <QStringDecoder>

void Utf8TextTranslator::Start(qint64 inputSize)
{
    Q_UNUSED(inputSize);
    m_held.clear();
    m_started = false;
}

qsizetype Utf8TextTranslator::CutPoint(QByteArrayView bytes)
{
    const qsizetype end = bytes.size();
    for (qsizetype at = end - 1; at >= 0 && at >= end - 4; --at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte
        const qsizetype length = (byte & 0xE0) == 0xC0   ? 2
                                 : (byte & 0xF0) == 0xE0 ? 3
                                 : (byte & 0xF8) == 0xF0 ? 4
                                                         : 1;
        return end - at < length ? at : end;
    }
    return end;
}

QString Utf8TextTranslator::Decode(QByteArrayView bytes, bool atStart)
{
    // Stateless, the byte order mark kept: each stretch decodes alone, and only the file's own
    // start drops one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (atStart && text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

int Utf8TextTranslator::Translate(QByteArrayView block, bool last, QByteArray& out)
{
    m_held.append(block.constData(), block.size());
    const qsizetype cut = last ? m_held.size() : CutPoint(m_held);
    // The start of the file is told once its first bytes (a byte order mark's three) are in.
    if (!last && !m_started && cut < 3)
        return 0;
    const QString text = Decode(QByteArrayView(m_held).first(cut), !m_started);
    m_started = true;
    m_held.remove(0, cut);
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char* bytes = out.data() + start;
    for (const QChar c : text) {
        *bytes++ = static_cast<char>(c.unicode() & 0xFF);
        *bytes++ = static_cast<char>(c.unicode() >> 8);
    }
    return 0;
}
