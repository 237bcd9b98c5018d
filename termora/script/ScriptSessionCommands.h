#pragma once
// ScriptSessionCommands: the commands that work on sessions as a whole: "connect" (a stored
// profile as a new session), "session" (another session, or the number of the next "connect"),
// "sslconnect" (TLS on the session's plain connection), "setprt" (the print-screen printer) and
// "filetransfer" (a file transfer, polled until it ends). They reach the frame's slots, profiles,
// TLS, printer and transfer through ScriptSessionPort.
//
// "sslconnect" waits for the handshake's outcome without a step running, and a failed handshake
// is reported: the script does not go on to type over a connection that is not secured.

#include "termora/script/ScriptResult.h"

class CTermoraScript;
struct ScriptStatement;

class ScriptSessionCommands
{
public:
    static ScriptResult CmdConnect(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdSession(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdSslConnect(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdSetPrt(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdFileTransfer(CTermoraScript& script, ScriptStatement& statement);
};
