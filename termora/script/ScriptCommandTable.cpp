#include "termora/script/ScriptCommandTable.h"

#include "termora/script/ScriptControlCommands.h"

namespace {

using C = ScriptControlCommands;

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
};

} // namespace

std::span<const ScriptCommand> ScriptCommandTable::Rows()
{
    return kRows;
}

const ScriptCommand* ScriptCommandTable::Find(QStringView command)
{
    for (const ScriptCommand& row : kRows)
        if (command == QStringView(row.name))
            return &row;
    return nullptr;
}

const ScriptCommand* ScriptCommandTable::FindCall(QStringView text)
{
    for (const ScriptCommand& row : kRows) {
        const QStringView name(row.name);
        if (text.size() > name.size() && text.left(name.size()).compare(name, Qt::CaseInsensitive) == 0
            && text[name.size()] == u'(')
            return &row;
    }
    return nullptr;
}
