#include "termora/engine/printscreen/ScreenTextFile.h"

#include "common/CodePageConverter.h"

#include <QFile>

int ScreenTextFile::ChooseEncoding(bool hostDoubleByte, int ansiCodePage, bool ansiDoubleByte,
                                   const QString& text)
{
    if (hostDoubleByte)
        return TEXT_FILE_UTF16LE;
    if (ansiCodePage == 65001)
        return TEXT_FILE_UTF8;
    if (ansiDoubleByte)
        return TEXT_FILE_UTF16LE;
    for (const QChar c : text) {
        if (c.unicode() >= 256)
            return TEXT_FILE_UTF16LE;
    }
    return TEXT_FILE_NO_BOM;
}

QByteArray ScreenTextFile::Encode(const QString& text, int encoding, int ansiCodePage, bool atStart)
{
    QByteArray bytes;
    if (encoding == TEXT_FILE_UTF16LE) {
        bytes.reserve(2 * text.size() + 2);
        if (atStart)
            bytes.append("\xFF\xFE", 2);
        for (const QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    } else if (encoding == TEXT_FILE_UTF8) {
        if (atStart)
            bytes.append("\xEF\xBB\xBF", 3);
        bytes.append(text.toUtf8());
    } else {
        bytes = CodePageConverter::toBytes(text, unsigned(ansiCodePage));
    }
    return bytes;
}

ScreenTextFile::Result ScreenTextFile::Write(const QString& path, bool append, int encoding,
                                             const QString& text, int ansiCodePage)
{
    Result result;
    QFile file(path);
    const QIODevice::OpenMode mode = append ? QIODevice::Append : QIODevice::Truncate;
    if (!file.open(QIODevice::WriteOnly | mode)) {
        result.openFailed = true;
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = Encode(text, encoding, ansiCodePage, file.size() == 0);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        result.error = file.errorString();
        return result;
    }
    file.close();
    result.ok = true;
    return result;
}
