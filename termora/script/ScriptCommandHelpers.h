#pragma once
// Small helpers the command handlers of the session, prompt and DDE commands share: a parameter's
// value, a report by text or by number (without retry), and the parameter-count checks.

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptStatement.h"
#include "termora/script/ScriptStringIds.h"

namespace scriptcommand {

// The value of one of the statement's parameters (an error text from the lookup is not
// reported; a statement of values hands its parameters over as they stand).
inline QString Value(CTermoraScript& script, const ScriptStatement& statement,
                     const QString& parameter)
{
    QString value = parameter;
    QString error;
    script.ParameterValue(statement, value, error);
    return value;
}

inline ScriptResult Report(CTermoraScript& script, const ScriptStatement& statement,
                           const QString& text)
{
    return script.ReportError(statement, text, false);
}

template <typename... Args>
ScriptResult ReportId(CTermoraScript& script, const ScriptStatement& statement, std::uint16_t id,
                      Args&&... args)
{
    if constexpr (sizeof...(Args) == 0)
        return script.ReportError(statement, LoadResourceString(id), false);
    else
        return script.ReportError(
            statement, FormatString(LoadResourceString(id), std::forward<Args>(args)...), false);
}

// Reports 20825 below `least` parameters and 20827 above `most`; true when the count is right.
inline bool CountOk(CTermoraScript& script, const ScriptStatement& statement, int least, int most,
                    ScriptResult& result)
{
    const int count = int(statement.parameters.size());
    if (count < least)
        result = ReportId(script, statement, scriptids::IDS_MISSING);
    else if (count > most)
        result = ReportId(script, statement, scriptids::IDS_TOO_MANY);
    else
        return true;
    return false;
}

// The C run-time's decimal text-to-integer reading: leading blanks, a sign, digits; 0 otherwise.
inline long long LeadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > 0x7FFFFFFFLL + 1)
            value = 0x7FFFFFFFLL + 1;
    }
    value = negative ? -value : value;
    return std::clamp<long long>(value, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL);
}

// A "WINDOWPOS(" or "BACKBUTTON(" option word at the start of a parameter.
inline bool IsOption(const QString& parameter, QStringView word)
{
    return parameter.size() >= word.size()
        && QStringView(parameter).left(word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace scriptcommand
