#pragma once
// ScriptDateCommands: "day", "month", "year", "weekday", "monthname", "weekdayname" and
// "dateadd", statements and functions inside expressions. Dates are texts in the script's date
// format (option DATEFORMAT) or in a format given as an extra parameter (ScriptDates). Month and
// weekday names come from the user's locale; weekday numbers run from 1 (Sunday) to 7 (Saturday).
//
// A date's weekday is found for the years 1970 to 3000 (as the local-time conversion of scripts
// always has); "weekday" stores 0 outside them, and "weekday" and "weekdayname" of a date before
// 1900, and "weekdayname" of a date without a weekday, report parameter 2 invalid: weekday 0 has
// no day name.

#include "termora/script/ScriptResult.h"

class CTermoraScript;
struct ScriptStatement;

class ScriptDateCommands
{
public:
    static ScriptResult CmdDay(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdMonth(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdYear(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdWeekday(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdMonthName(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdWeekdayName(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdDateAdd(CTermoraScript& script, ScriptStatement& statement);

    // The weekday (1 Sunday to 7 Saturday) of a valid date, 0 outside the years 1970 to 3000.
    static int Weekday(int year, int month, int day);
    // The locale's first day of the week as a first-day parameter (1 Sunday to 7 Saturday).
    static int LocaleFirstDay();
};
