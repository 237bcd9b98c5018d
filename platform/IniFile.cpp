#include "platform/IniFile.h"

#include "platform/IniCache.h"
#include "platform/IniFileLock.h"
#include "platform/FileReading.h"
#include "platform/FileWriting.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Files made by Windows programs come as UTF-16 with a byte-order mark, UTF-8 (Notepad adds a
// mark, other editors do not) or the ANSI code page; bytes that are not valid UTF-8 mean the last.
QString decodeFileBytes(const QByteArray& bytes, bool* utf8Bom)
{
    *utf8Bom = false;
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return decoder(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return decoder(QByteArrayView(bytes).sliced(2));
    }
    QByteArrayView body(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *utf8Bom = true;
        body = body.sliced(3);
    }
    // Stateless: a sequence cut at the end of the file (a lone 0xE9 as the last byte, say) is an
    // error rather than something held back for more input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(body);
    if (!utf8.hasError())
        return text;
    *utf8Bom = false;
    return decodeWindows1252(body);
}

// "[name]" possibly indented; the name ends at the first ']' (or the line's end).
bool sectionHeaderName(const QString& line, QString* name)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return false;
    qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        close = trimmed.size();
    *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

// A NUL or a carriage return in a value (a line break the writer would not write) reads as a
// blank, as the models have always taken it, so whatever is read can be written back.
QString valueText(QStringView text)
{
    QString value = text.trimmed().toString();
    for (QChar& c : value) {
        if (c == QChar(0) || c == u'\r')
            c = u' ';
    }
    return value.trimmed();
}

// "key = value": both sides trimmed. Comments (';'), headers and lines without '=' are no keys.
bool keyLine(const QString& line, QString* key, QString* value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'['))
        return false;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0)
        return false;
    *key = trimmed.left(equals).trimmed();
    if (value)
        *value = valueText(QStringView(trimmed).mid(equals + 1));
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isContentLine(const QString& line)
{
    const QString trimmed = line.trimmed();
    return !trimmed.isEmpty() && !trimmed.startsWith(u';');
}

} // namespace

bool IniFile::load(const QString& path)
{
    m_path = path;
    m_lines.clear();
    m_lineEnd = QStringLiteral("\r\n");
    m_finalLineEnd = true;
    m_utf8Bom = false;
    m_modified = false;
    QByteArray bytes;
    m_error = readWholeFile(path, bytes);
    if (m_error != 0)
        return false;
    bool utf8Bom = false;
    parse(decodeFileBytes(bytes, &utf8Bom));
    m_utf8Bom = utf8Bom;
    return true;
}

void IniFile::parse(const QString& text)
{
    m_lines.clear();
    m_modified = false;
    m_utf8Bom = false;
    const qsizetype firstNewline = text.indexOf(u'\n');
    if (firstNewline >= 0)
        m_lineEnd = (firstNewline > 0 && text[firstNewline - 1] == u'\r') ? QStringLiteral("\r\n")
                                                                         : QStringLiteral("\n");
    m_finalLineEnd = text.isEmpty() || text.endsWith(u'\n');
    if (text.isEmpty())
        return;
    m_lines = text.split(u'\n');
    if (m_finalLineEnd)
        m_lines.removeLast();
    for (QString& line : m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
}

bool IniFile::save(const QString& path)
{
    const QString target = path.isEmpty() ? m_path : path;
    QByteArray bytes;
    if (m_utf8Bom)
        bytes = "\xEF\xBB\xBF";
    bytes += toText().toUtf8();
    m_error = writeFileAtomically(target, bytes, m_secret);
    if (m_error != 0)
        return false;
    m_path = target;
    m_modified = false;
    return true;
}

QString IniFile::toText() const
{
    if (m_lines.isEmpty())
        return QString();
    QString text = m_lines.join(m_lineEnd);
    if (m_finalLineEnd)
        text += m_lineEnd;
    return text;
}

// Names are compared trimmed on both sides, as the file's own names are read: " Name " finds
// [Name], and writing it again does not add a second section.
int IniFile::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (sectionHeaderName(m_lines[i], &name) && sameName(name, wanted))
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int headerIndex) const
{
    QString name;
    int i = headerIndex + 1;
    while (i < m_lines.size() && !sectionHeaderName(m_lines[i], &name))
        ++i;
    return i;
}

int IniFile::findKey(int headerIndex, const QString& key) const
{
    const QString wanted = key.trimmed();
    const int end = sectionEnd(headerIndex);
    QString name;
    for (int i = headerIndex + 1; i < end; ++i) {
        if (keyLine(m_lines[i], &name, nullptr) && sameName(name, wanted))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const int line = findKey(header, key);
    if (line < 0)
        return std::nullopt;
    QString name, text;
    keyLine(m_lines[line], &name, &text);
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'')
        && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    return text;
}

QString IniFile::quoteValue(const QString& value)
{
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
                        && value.back() == value.front();
    if (quoted || value.trimmed().size() != value.size())
        return u'"' + value + u'"';
    return value;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const int header = findSection(section);
    if (header < 0) {
        m_lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        m_lines.append(key.trimmed() + QLatin1Char('=') + value);
        m_modified = true;
        return;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        // The same value again leaves the line as it was written, blanks and all.
        QString name, current;
        keyLine(m_lines[line], &name, &current);
        if (current != value) {
            m_lines[line] = name + QLatin1Char('=') + value;
            m_modified = true;
        }
        return;
    }
    // A new key goes after the section's last entry, so blank lines and the comments that
    // introduce the next section stay where they are.
    int insertAt = header + 1;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (isContentLine(m_lines[i]))
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, key.trimmed() + QLatin1Char('=') + value);
    m_modified = true;
}

bool IniFile::removeKey(const QString& section, const QString& key)
{
    const int header = findSection(section);
    if (header < 0)
        return false;
    const int line = findKey(header, key);
    if (line < 0)
        return false;
    m_lines.removeAt(line);
    m_modified = true;
    return true;
}

bool IniFile::removeSection(const QString& section)
{
    // Every section of the name goes, so a duplicate further down does not come to light.
    bool removed = false;
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        m_lines.remove(header, sectionEnd(header) - header);
        removed = true;
    }
    if (removed)
        m_modified = true;
    return removed;
}

void IniFile::setSection(const QString& section, const QStringList& lines)
{
    const int header = findSection(section);
    if (header < 0) {
        m_lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        m_lines.append(lines);
        m_modified = true;
        return;
    }
    // The blank lines that end the section keep it apart from the next one.
    int end = sectionEnd(header);
    while (end > header + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    if (m_lines.mid(header + 1, end - header - 1) == lines)
        return;
    m_lines.remove(header + 1, end - header - 1);
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_lines.insert(header + 1 + i, lines[i]);
    m_modified = true;
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    QString name;
    for (const QString& line : m_lines) {
        if (sectionHeaderName(line, &name) && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QStringList IniFile::sectionLines(const QString& section) const
{
    QStringList lines;
    const int header = findSection(section);
    if (header < 0)
        return lines;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString trimmed = m_lines[i].trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

std::vector<std::pair<QString, QString>> IniFile::entries(const QString& section) const
{
    std::vector<std::pair<QString, QString>> result;
    const int header = findSection(section);
    if (header < 0)
        return result;
    const int end = sectionEnd(header);
    QString key, value;
    for (int i = header + 1; i < end; ++i) {
        if (keyLine(m_lines[i], &key, &value))
            result.emplace_back(key, value);
    }
    return result;
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) >= 0;
}

IniBatch::IniBatch()
{
    IniCache::instance().beginBatch();
}

IniBatch::~IniBatch()
{
    IniCache::instance().endBatch();
}

int IniBatch::flush()
{
    return IniCache::instance().flushBatch();
}

int IniBatch::flush(const QString& path)
{
    return IniCache::instance().flushBatchFile(path);
}

void IniBatch::discard(const QString& path)
{
    IniCache::instance().discardBatchFile(path);
}

} // namespace platform
