#include "termora/shell/CommandLineParser.h"

#include <QFileInfo>

#include <array>

namespace {

enum class Word { Ordinary, Known, Unknown };

bool isOption(const QString& argument, const char* name)
{
    return argument.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// An option of another program's style ("--help", "-h"): never a host, profile or file name. A
// lone "-" after the first word may be part of a name the shell split ("Payroll - Test").
bool dashOption(const QString& argument, bool first)
{
    return argument.startsWith(QLatin1Char('-')) && (argument.size() > 1 || first);
}

Word classify(const QString& argument, bool first)
{
    static constexpr std::array known {"/S", "/Session", "/Host", "/Script", "/Hidden",
                                       "/DebugFileName"};
    if (dashOption(argument, first))
        return Word::Unknown;
    if (!argument.startsWith(QLatin1Char('/')))
        return Word::Ordinary;
    for (const char* name : known) {
        if (isOption(argument, name))
            return Word::Known;
    }
    if (argument.indexOf(QLatin1Char('/'), 1) < 0 && !QFileInfo::exists(argument))
        return Word::Unknown;
    return Word::Ordinary;
}

// A line with an option Termora does not know opens nothing: only the word is kept.
TermoraCommandLine refusedLine(const QString& word)
{
    TermoraCommandLine line;
    line.unknownOption = word;
    return line;
}

} // namespace

TermoraCommandLine CommandLineParser::Parse(const QStringList& arguments)
{
    TermoraCommandLine result;
    if (arguments.size() < 2)
        return result;

    const QString& firstWord = arguments.at(1);
    const Word first = classify(firstWord, true);
    // A host or profile followed by an option ("host 2323 /Script logon.scr"): the words up to
    // the option name the session and the options are read as below.
    bool optionFollows = false;
    for (qsizetype i = 2; i < arguments.size() && first == Word::Ordinary; ++i)
        optionFollows = optionFollows || classify(arguments.at(i), false) == Word::Known;
    if (first == Word::Ordinary && !firstWord.startsWith(QLatin1Char('/')) && !optionFollows) {
        for (qsizetype i = 2; i < arguments.size(); ++i) {
            if (dashOption(arguments.at(i), false))
                return refusedLine(arguments.at(i));
        }
        QString tail = arguments.mid(1).join(QLatin1Char(' '));
        const QChar quote = QLatin1Char('"');
        if (tail.size() >= 2 && tail.startsWith(quote) && tail.endsWith(quote))
            tail = tail.mid(1, tail.size() - 2);
        result.session = tail;
        return result;
    }

    // A first word that is an absolute path, or one that options follow, names the session.
    QString* target = nullptr;
    qsizetype i = 1;
    if (first == Word::Ordinary) {
        result.session = firstWord;
        target = &result.session;
        i = 2;
    }
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const Word word = classify(argument, i == 1);
        if (word == Word::Unknown)
            return refusedLine(argument);
        if (word == Word::Ordinary) {
            if (target != nullptr)
                *target += QLatin1Char(' ') + argument;
            continue;
        }
        bool takesValue = true;
        if (isOption(argument, "/S")) {
            result.noStartupConnections = true;
            target = &result.session;
        } else if (isOption(argument, "/Session") || isOption(argument, "/Host")) {
            target = &result.session;
        } else if (isOption(argument, "/Script")) {
            target = &result.script;
        } else if (isOption(argument, "/Hidden")) {
            result.hidden = true;
            target = nullptr;
            takesValue = false;
        } else {   // /DebugFileName
            target = nullptr;
            takesValue = false;
            ++i;
        }
        if (takesValue && i + 1 < arguments.size()) {
            if (dashOption(arguments.at(i + 1), false))
                return refusedLine(arguments.at(i + 1));
            *target = arguments.at(++i);
        }
    }
    return result;
}

QString CommandLineParser::UsageMessage(const QString& unknownOption)
{
    return QStringLiteral("termora: unknown option \"%1\"; use: termora [HOST[:PORT] | Telnet HOST "
                          "[PORT] | PROFILE | FILE], or termora [/S] [/Session PROFILE | /Host "
                          "HOST [PORT]] [/Script FILE] [/Hidden]")
        .arg(unknownOption);
}

QStringList CommandLineParser::WithAbsoluteFiles(QStringList arguments)
{
    for (QString& argument : arguments) {
        const QFileInfo file(argument);
        if (!argument.isEmpty() && file.isRelative() && file.exists())
            argument = file.absoluteFilePath();
    }
    return arguments;
}
