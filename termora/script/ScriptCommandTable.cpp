#include "termora/script/ScriptCommandTable.h"

#include "termora/script/ScriptControlCommands.h"
#include "termora/script/ScriptDdeCommands.h"
#include "termora/script/ScriptPromptCommands.h"
#include "termora/script/ScriptScreenCommands.h"
#include "termora/script/ScriptSessionCommands.h"

namespace {

using C = ScriptControlCommands;
using Screen = ScriptScreenCommands;
using Sessions = ScriptSessionCommands;
using Prompt = ScriptPromptCommands;
using Dde = ScriptDdeCommands;
constexpr unsigned F = ScriptCommand::kFunction;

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
    // Driving sessions, screen waits, prompts, text boxes and DDE.
    {u"waitfor", 0, &Screen::CmdWaitFor},
    {u"wait", 0, &Screen::CmdWait},
    {u"type", 0, &Screen::CmdType},
    {u"key", 0, &Screen::CmdKey},
    {u"cursorto", 0, &Screen::CmdCursorTo},
    {u"editselect", 0, &Screen::CmdEditSelect},
    {u"connect", 0, &Sessions::CmdConnect},
    {u"session", 0, &Sessions::CmdSession},
    {u"sslconnect", 0, &Sessions::CmdSslConnect},
    {u"setprt", 0, &Sessions::CmdSetPrt},
    {u"filetransfer", 0, &Sessions::CmdFileTransfer},
    {u"askfor", F, &Prompt::CmdAskFor},
    {u"msgbox", 0, &Prompt::CmdMsgBox},
    {u"checklist", 0, &Prompt::CmdCheckList},
    {u"textbox", F, &Prompt::CmdTextBox},
    {u"closewindow", 0, &Prompt::CmdCloseWindow},
    {u"ddeinitiate", F, &Dde::CmdDdeInitiate},
    {u"ddeexecute", 0, &Dde::CmdDdeExecute},
    {u"ddepoke", 0, &Dde::CmdDdePoke},
    {u"dderequest", F, &Dde::CmdDdeRequest},
    {u"ddeterminate", 0, &Dde::CmdDdeTerminate},
    {u"dde", F, &Dde::CmdDde},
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
