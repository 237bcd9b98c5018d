#pragma once
// The collaborators a session owns, in one place: the response-time statistics, the trace writer,
// the key path's filters (WinHLLAPI reservation and intercept, reconnect on a key, macro
// recording), the macro player, the WinHLLAPI server, the DDE items of the session's topic, the
// screen files and print screen, Undo and Redo, the IND$FILE file transfer and the print jobs
// (printer sessions, the VT printer data).
// The session header only names this struct, so that a collaborator added here rebuilds the
// files that use it and no others. The session makes it first thing in its constructor; it goes
// after the families, in the reverse order of its members.

#include "termora/engine/dde/DdeItems.h"
#include "termora/engine/filetransfer/IndFileTransfer.h"
#include "termora/engine/hllapi/HllapiServer.h"
#include "termora/engine/keys/MacroPlayer.h"
#include "termora/engine/keys/MacroRecorder.h"
#include "termora/engine/keys/ReconnectKeyFilter.h"
#include "termora/engine/printer/PrinterSession.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/engine/printscreen/ScreenPrinter.h"
#include "termora/engine/presentation/ScreenUndo.h"
#include "termora/engine/trace/ResponseTimeStats.h"
#include "termora/engine/trace/SessionTraceWriter.h"

struct SessionCollaborators
{
    // The host's response times to the AIDs sent.
    ResponseTimeStats responseTimes;
    // The session's records in the frame's trace, stamped with the socket's handle.
    SessionTraceWriter traceWriter;
    // The key path's filters (keys/KeyInput holds them in order): the WinHLLAPI reservation and
    // intercept (hllapi), the reconnect on a key, macro recording.
    ReconnectKeyFilter reconnectFilter;
    MacroRecorder recorder;
    // Replays into the session; its pause is the session's deferred call.
    MacroPlayer macroPlayer;
    HllapiServer hllapi;
    DdeItems dde;
    // The log, print and clipboard files; print screen on a printer or the printer thread.
    ScreenFileWriter screenFiles;
    ScreenPrinter printScreens;
    // Undo and Redo of local edits.
    ScreenUndo screenUndo;
    // The IND$FILE transfer, which the 3270 family drives; it owns its progress window.
    IndFileTransfer fileTransfer;
    PrinterSession printer;
};
