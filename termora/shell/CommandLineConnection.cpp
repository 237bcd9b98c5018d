/*
 * Splits the text into words and reads them in order: an optional leading keyword, the host, then
 * an optional port.
 */
#include "termora/shell/CommandLineConnection.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<CommandLineConnection> CommandLineConnection::Parse(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[ :/]+"));
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return std::nullopt;
    CommandLineConnection connection;
    qsizetype next = 0;
    if (tokens[0].compare(QStringLiteral("Termora"), Qt::CaseInsensitive) == 0) {
        next = 1;
    } else if (tokens[0].compare(QStringLiteral("Telnet"), Qt::CaseInsensitive) == 0) {
        connection.telnet = true;
        next = 1;
    }
    // A lone "Telnet" is taken as the keyword, which leaves no word for the host, so the result is
    // empty.
    if (next >= tokens.size())
        return std::nullopt;
    connection.host = tokens[next].trimmed();
    if (connection.host.isEmpty())
        return std::nullopt;
    if (next + 1 < tokens.size()) {
        // The leading digits, as a C program reads a number; none gives 0.
        const QString& word = tokens[next + 1];
        qsizetype digits = 0;
        while (digits < word.size() && word[digits].isDigit() && word[digits].unicode() < 128)
            ++digits;
        // "2323abc" gives 2323 and "abc" gives 0; the default 23 stays only when no word follows
        // the host. toInt also gives 0 for digits too large for an int.
        connection.port = digits > 0 ? word.left(digits).toInt() : 0;
    }
    return connection;
}
