#include "termora/shell/CommandLineParser.h"

#include <QFileInfo>

namespace {

bool isOption(const QString& argument, const char* name)
{
    return argument.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

TermoraCommandLine CommandLineParser::Parse(const QStringList& arguments)
{
    TermoraCommandLine result;
    if (arguments.size() < 2)
        return result;

    const QChar slash = QLatin1Char('/');
    if (!arguments.at(1).startsWith(slash)) {
        QString tail = arguments.mid(1).join(QLatin1Char(' '));
        const QChar quote = QLatin1Char('"');
        if (tail.size() >= 2 && tail.startsWith(quote) && tail.endsWith(quote))
            tail = tail.mid(1, tail.size() - 2);
        result.session = tail;
        return result;
    }

    QString* target = nullptr;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(slash)) {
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
        } else if (isOption(argument, "/DebugFileName")) {
            target = nullptr;
            takesValue = false;
            ++i;
        } else {
            break;
        }
        if (takesValue && i + 1 < arguments.size())
            *target = arguments.at(++i);
    }
    return result;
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
