#include "termora/script/ScriptFileReader.h"

#include "common/CodePageConverter.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>

QStringList ScriptFileReader::DecodeLines(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE);
        text = decoder.decode(bytes.mid(2));
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(bytes);
        if (decoder.hasError())
            text = CodePageConverter::fromBytes(bytes, 1252);
    }
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

bool ScriptFileReader::ReadLines(const QString& path, QStringList& lines, int& error)
{
    errno = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = errno ? errno : ENOENT;
        return false;
    }
    lines = DecodeLines(file.readAll());
    return true;
}
