#include "platform/StringTable.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <mutex>
#include <shared_mutex>

namespace platform {

namespace {

struct Tables
{
    std::shared_mutex mutex;
    QHash<std::uint16_t, const char*> program; // UTF-8 texts of the installed tables
    QHash<std::uint16_t, QString> language;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

// \n, \t and \\ are the escapes; any other backslash stays as it is.
QString unescape(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            result += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'n')
            result += u'\n';
        else if (next == u't')
            result += u'\t';
        else if (next == u'\\')
            result += u'\\';
        else {
            result += c;
            continue;
        }
        ++i;
    }
    return result;
}

// The texts of a language file; false when it is not UTF-8 text.
bool parseLanguage(const QByteArray& bytes, QHash<std::uint16_t, QString>& texts)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString content = decoder(bytes);
    if (decoder.hasError())
        return false;
    QStringView rest(content);
    if (rest.startsWith(QChar(0xFEFF)))
        rest = rest.mid(1);
    for (QStringView line : rest.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        bool ok = false;
        const uint id = line.left(equals).trimmed().toUInt(&ok, 10);
        if (!ok || id > 0xFFFF)
            continue;
        texts.insert(static_cast<std::uint16_t>(id), unescape(line.mid(equals + 1)));
    }
    return true;
}

} // namespace

void StringTable::install(const StringTableEntry* entries, std::size_t count)
{
    Tables& t = tables();
    std::unique_lock lock(t.mutex);
    for (std::size_t i = 0; i < count; ++i)
        t.program.insert(entries[i].id, entries[i].text);
}

bool StringTable::loadLanguageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QHash<std::uint16_t, QString> texts;
    if (!parseLanguage(bytes, texts))
        return false;
    Tables& t = tables();
    std::unique_lock lock(t.mutex);
    t.language = std::move(texts);
    return true;
}

void StringTable::clearLanguage()
{
    Tables& t = tables();
    std::unique_lock lock(t.mutex);
    t.language.clear();
}

std::optional<QString> StringTable::lookup(std::uint16_t id)
{
    Tables& t = tables();
    std::shared_lock lock(t.mutex);
    if (auto it = t.language.constFind(id); it != t.language.constEnd() && !it->isEmpty())
        return *it;
    if (auto it = t.program.constFind(id); it != t.program.constEnd() && it.value() && *it.value())
        return QString::fromUtf8(it.value());
    return std::nullopt;
}

} // namespace platform
