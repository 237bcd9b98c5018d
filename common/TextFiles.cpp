#include "common/TextFiles.h"

#include "common/CodePageConverter.h"

#include <QFile>
#include <QSaveFile>

bool ConvertTextFileToUnicode(const QString& path)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray ansi = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    source.close();

    // Collapsing first and then writing each LF as CR LF turns every line end into one CR LF, the
    // way a text-mode writer would, without doubling the CR of a CR LF.
    const QString text = CollapseCrLf(CodePageConverter::fromBytes(ansi, 0));
    QByteArray bytes;
    bytes.reserve(2 + 2 * text.size() + 2 * text.count(u'\n'));
    bytes.append('\xFF').append('\xFE');
    const auto put = [&bytes](char16_t unit) {
        bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
    };
    for (const QChar c : text) {
        if (c == u'\n')
            put(u'\r');
        put(c.unicode());
    }

    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(bytes) != bytes.size())
        return false;
    return target.commit();
}

QString CollapseCrLf(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;    // the LF that follows takes the CR's place
        result += text[i];
    }
    return result;
}

int DetectTextFileEncoding(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TEXT_FILE_CANNOT_OPEN;
    const QByteArray head = file.read(3);
    if (head.startsWith("\xFF\xFE"))
        return TEXT_FILE_UTF16LE;
    if (head.startsWith("\xFE\xFF"))
        return TEXT_FILE_UTF16BE;
    if (head.startsWith("\xEF\xBB\xBF"))
        return TEXT_FILE_UTF8;
    return TEXT_FILE_NO_BOM;
}
