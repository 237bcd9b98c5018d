/*
 * Maps command names to handler functions through one constant array that is searched from top to
 * bottom. Find takes a name already isolated, while FindCall recognises a name at the start of a
 * longer text when an opening parenthesis follows. Both return a pointer into the array, valid for
 * the whole run, or null when no row matches. Neither looks at the row's flags, so a caller that
 * accepts only functions must test kFunction itself.
 */
#include "termora/script/ScriptCommandTable.h"

#include "termora/script/ScriptControlCommands.h"
#include "termora/script/ScriptDateCommands.h"
#include "termora/script/ScriptFileCommands.h"
#include "termora/script/ScriptNumberCommands.h"
#include "termora/script/ScriptProgramCommands.h"
#include "termora/script/ScriptStringCommands.h"

namespace {

using C = ScriptControlCommands;
constexpr unsigned kFn = ScriptCommand::kFunction;

// Names are written in lower case because Find compares them exactly. A flag of 0 leaves kFunction
// unset. Two names may share a handler, as getuserenv and userenv do.
const ScriptCommand kRows[] = {
    {u"else", 0, &C::CmdElse},
    {u"elseif", 0, &C::CmdElseIf},
    {u"end", 0, &C::CmdEnd},
    {u"exit", 0, &C::CmdExit},
    {u"global", 0, &C::CmdGlobal},
    {u"goto", 0, &C::CmdGoto},
    {u"if", 0, &C::CmdIf},
    {u"include", 0, &C::CmdInclude},
    {u"option", 0, &C::CmdOption},
    {u"errorretry", 0, &C::CmdErrorRetry},
    {u"setvar", 0, &C::CmdSetVar},
    {u"=", ScriptCommand::kFunction, &C::CmdAssign},
    // Values, files, the environment and programs.
    {u"chr", kFn, &ScriptStringCommands::CmdChr},
    {u"convert", kFn, &ScriptStringCommands::CmdConvert},
    {u"find", kFn, &ScriptStringCommands::CmdFind},
    {u"lcase", kFn, &ScriptStringCommands::CmdLCase},
    {u"ucase", kFn, &ScriptStringCommands::CmdUCase},
    {u"left", kFn, &ScriptStringCommands::CmdLeft},
    {u"right", kFn, &ScriptStringCommands::CmdRight},
    {u"mid", kFn, &ScriptStringCommands::CmdMid},
    {u"len", kFn, &ScriptStringCommands::CmdLen},
    {u"replace", kFn, &ScriptStringCommands::CmdReplace},
    {u"trim", kFn, &ScriptStringCommands::CmdTrim},
    {u"getstringat", kFn, &ScriptStringCommands::CmdGetStringAt},
    {u"getfield", kFn, &ScriptStringCommands::CmdGetField},
    {u"int", kFn, &ScriptNumberCommands::CmdInt},
    {u"round", kFn, &ScriptNumberCommands::CmdRound},
    {u"calcvar", 0, &ScriptNumberCommands::CmdCalcVar},
    {u"day", kFn, &ScriptDateCommands::CmdDay},
    {u"month", kFn, &ScriptDateCommands::CmdMonth},
    {u"year", kFn, &ScriptDateCommands::CmdYear},
    {u"weekday", kFn, &ScriptDateCommands::CmdWeekday},
    {u"monthname", kFn, &ScriptDateCommands::CmdMonthName},
    {u"weekdayname", kFn, &ScriptDateCommands::CmdWeekdayName},
    {u"dateadd", kFn, &ScriptDateCommands::CmdDateAdd},
    {u"getstring", kFn, &ScriptFileCommands::CmdGetString},
    {u"putstring", 0, &ScriptFileCommands::CmdPutString},
    {u"filestat", kFn, &ScriptFileCommands::CmdFileStat},
    {u"filespec", 0, &ScriptFileCommands::CmdFileSpec},
    {u"command", 0, &ScriptProgramCommands::CmdCommand},
    {u"getenv", kFn, &ScriptProgramCommands::CmdGetEnv},
    {u"setenv", 0, &ScriptProgramCommands::CmdSetEnv},
    {u"getuserenv", kFn, &ScriptProgramCommands::CmdGetUserEnv},
    {u"userenv", kFn, &ScriptProgramCommands::CmdGetUserEnv},
    {u"setuserenv", 0, &ScriptProgramCommands::CmdSetUserEnv},
    {u"run", 0, &ScriptProgramCommands::CmdRun},
    {u"rundirectory", 0, &ScriptProgramCommands::CmdRunDirectory},
    {u"reltoabs", kFn, &ScriptProgramCommands::CmdRelToAbs},
};

} // namespace

std::span<const ScriptCommand> ScriptCommandTable::Rows()
{
    return kRows;
}

const ScriptCommand* ScriptCommandTable::Find(QStringView command)
{
    // The whole text must equal the name, case included: "len" is found, while "Len" or "len("
    // gives null.
    for (const ScriptCommand& row : kRows)
        if (command == QStringView(row.name))
            return &row;
    return nullptr;
}

const ScriptCommand* ScriptCommandTable::FindCall(QStringView text)
{
    for (const ScriptCommand& row : kRows) {
        const QStringView name(row.name);
        // The size test comes first so that a character after the name exists. The parenthesis
        // must follow at once, which also separates names sharing a beginning: for "ElseIf(" the
        // row "else" fails on the "I" and "elseif" matches, while "left (" matches nothing.
        if (text.size() > name.size() && text.left(name.size()).compare(name, Qt::CaseInsensitive) == 0
            && text[name.size()] == u'(')
            return &row;
    }
    return nullptr;
}
