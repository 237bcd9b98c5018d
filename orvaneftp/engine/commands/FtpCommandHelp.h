#pragma once

#include "orvaneftp/engine/commands/FtpCommandLine.h"

#include <QString>

class CFtpPersistentSession;

// The help listing, a command's help text and the SET keywords of the command language, all
// logged on the session.
namespace FtpCommandHelp {

// The command list: the heading, five lines of five names ("*" marks script-only ones), the note.
void ShowCommandList(CFtpPersistentSession& session);
// A command's help: its text, or why there is none.
QString HelpText(const QString& name);
// SET [keyword [ON|OFF|CONFIRM]]: 1 on success, 0 with the message for an invalid keyword or value.
int SetCommand(const FtpParsedCommand& command, CFtpPersistentSession& session, QString& message);
// The line "KEYWORD=VALUE" of one keyword (index into the keyword table), of both for an ALL one.
void ShowSetting(CFtpPersistentSession& session, int keyword);
QString SettingValueText(const CFtpPersistentSession& session, int keyword);

} // namespace FtpCommandHelp
