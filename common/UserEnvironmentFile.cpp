#include "common/UserEnvironmentFile.h"

#include "platform/FileWriting.h"
#include "platform/MakeFolder.h"
#include "platform/XdgFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

struct Assignment
{
    QString name;
    QString value;
};

// Undoes the double-quoted form we write; a value written by hand without quotes is taken as it
// stands, with backslash escapes as the service manager reads them. "$$" is a literal '$'.
QString decodeValue(QStringView text)
{
    QString value;
    if (text.startsWith(u'"')) {
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'"')
                break;
            if (c == u'\\' && i + 1 < text.size()) {
                const QChar next = text[++i];
                if (next != u'"' && next != u'\\' && next != u'`' && next != u'$')
                    value += c;
                value += next;
                continue;
            }
            value += c;
        }
    } else if (text.startsWith(u'\'')) {
        const qsizetype end = text.indexOf(u'\'', 1);
        value = text.mid(1, end < 0 ? -1 : end - 1).toString();
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\\' && i + 1 < text.size())
                ++i;
            value += text[i];
        }
    }
    return value.replace(QStringLiteral("$$"), QStringLiteral("$"));
}

QString encodeValue(const QString& value)
{
    QString text;
    text.reserve(value.size() + 2);
    text += u'"';
    for (const QChar c : value) {
        if (c == u'\\' || c == u'"')
            text += u'\\';
        else if (c == u'$')
            text += u'$';
        text += c;
    }
    text += u'"';
    return text;
}

std::optional<Assignment> parseLine(const QString& line)
{
    const QStringView text = QStringView(line).trimmed();
    if (text.isEmpty() || text.startsWith(u'#') || text.startsWith(u';'))
        return std::nullopt;
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        return std::nullopt;
    return Assignment{text.left(equals).trimmed().toString(),
                      decodeValue(text.mid(equals + 1).trimmed())};
}

// The file's lines; an absent file has none. False when the file exists but cannot be read.
bool readLines(const QString& path, QStringList& lines)
{
    lines.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return false;
    lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();    // the final line end
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return true;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    // The folder is the desktop's; the file's name is taken by the rule for the user's files.
    if (platform::makeFolders(QFileInfo(path).absolutePath(), 0700) != 0)
        return false;
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return platform::writeFileAtomically(path, bytes, false) == 0;
}

} // namespace

QString UserEnvironmentFile::path()
{
    return platform::XdgFolders::configHome() + QStringLiteral("/environment.d/orvane.conf");
}

bool UserEnvironmentFile::isValidName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'#') || name.front().isSpace() || name.back().isSpace())
        return false;
    for (const QChar c : name) {
        if (c == u'=' || c == u'\0' || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}

bool UserEnvironmentFile::isValidValue(const QString& value)
{
    for (const QChar c : value) {
        if (c == u'\0' || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}

std::optional<QString> UserEnvironmentFile::read(const QString& name)
{
    QStringList lines;
    if (!isValidName(name) || !readLines(path(), lines))
        return std::nullopt;
    std::optional<QString> value;
    for (const QString& line : lines) {
        std::optional<Assignment> assignment = parseLine(line);
        if (assignment && assignment->name == name)
            value = assignment->value;    // the last assignment wins, as at log-in
    }
    return value;
}

bool UserEnvironmentFile::write(const QString& name, const QString& value)
{
    if (!isValidName(name) || !isValidValue(value))
        return false;
    const QString filePath = path();
    QStringList lines;
    if (!readLines(filePath, lines))
        return false;

    // The name's first line takes the new value; later lines of the same name would override it
    // at log-in, so they go.
    bool found = false;
    for (qsizetype i = 0; i < lines.size();) {
        const std::optional<Assignment> assignment = parseLine(lines[i]);
        if (!assignment || assignment->name != name) {
            ++i;
            continue;
        }
        if (!found && !value.isNull()) {
            lines[i] = name + u'=' + encodeValue(value);
            ++i;
        } else {
            lines.removeAt(i);
        }
        found = true;
    }
    if (!found) {
        if (value.isNull())
            return true;
        lines.append(name + u'=' + encodeValue(value));
    }
    return writeLines(filePath, lines);
}
