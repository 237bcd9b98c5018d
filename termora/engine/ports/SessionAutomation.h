#pragma once
// SessionAutomation: the one port through which automation clients (the WinHLLAPI server, the DDE
// items, the key path's filters, the macro player, the coming script language) reach a session.
// They read the screen text, the fields, the cursor, the keyboard, the status line, the
// connection and the transfer state, and type characters and run key functions through the
// user's whole key path; what changes they hear through SessionObserver. CTermoraSession
// implements it; the collaborators' tests give a recording fake.
//
// GUI thread only. A key typed or run may show a message and so let window messages run, which
// can delete the session: a caller that touches the port after typing holds LifeToken() first.

#include "termora/engine/ports/ConnectionState.h"
#include "termora/engine/ports/KeyboardStatus.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "termora/engine/ports/TypeAheadEntry.h"
#include "termora/engine/filetransfer/TransferRequest.h"
#include "termora/model/TerminalFamilies.h"

#include <QString>
#include <cstdint>
#include <memory>

class SessionObserver;
struct HllRequestArea;

class SessionAutomation
{
public:
    virtual ~SessionAutomation() = default;

    // ---- Identity ----
    // The session's name (its profile's) and the profile's WinHLLAPI short name (a letter, or
    // nothing) and long name.
    virtual QString SessionName() const = 0;
    virtual QChar HllShortName() const = 0;
    virtual QString HllLongName() const = 0;
    // The family the profile asks for, and the one that runs now (a 3270 session starts as NVT).
    virtual TerminalFamily RequestedFamily() const = 0;
    virtual TerminalFamily CurrentFamily() const = 0;

    // ---- Screen ----
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    // The rows and columns the profile configures (before the host changes the size).
    virtual int ConfiguredRows() const = 0;
    virtual int ConfiguredColumns() const = 0;
    virtual int CursorAddress() const = 0;
    // The whole screen, one character per cell, row after row, through the family's text slot;
    // empty when the family reads no text.
    virtual QString ScreenText(screentext::Flags flags) const = 0;
    // `count` cells from the address (0-based) through the family's text slot, appended to `text`;
    // false when the family reads no text.
    virtual bool ScreenTextAt(int address, int count, QString& text, screentext::Flags flags) = 0;
    // The family knows fields; the cell holds a field attribute.
    virtual bool HasFields() const = 0;
    virtual bool IsFieldAttribute(int address) const = 0;
    // The family's answer to a WinHLLAPI field function (find, query, copy into fields); -1 when
    // the family answers none (AnswersFieldFunctions false: the family serves no WinHLLAPI).
    virtual bool AnswersFieldFunctions() const = 0;
    virtual int FieldFunction(int function, HllRequestArea& request) = 0;
    // The cursor to the address through the family (which may refuse or move it); false when
    // refused; CanSetCursor is false when the family cannot place its cursor at all.
    virtual bool CanSetCursor() const = 0;
    virtual bool SetCursor(int address) = 0;

    // ---- Keyboard and status ----
    virtual KeyboardStatus Keyboard() const = 0;
    virtual bool InsertMode() const = 0;
    // Runs the family's error reset; false when the keyboard stays locked.
    virtual bool ResetKeyboard() = 0;
    // The 80-character status line and the status message of the session.
    virtual QString StatusLineText() const = 0;
    virtual QString StatusMessageText() const = 0;
    // Makes the text the session's status message (shown on the frame's message line while the
    // session is the one on screen).
    virtual void ShowStatusMessage(const QString& text) = 0;
    // The session is the one on screen.
    virtual bool IsShown() const = 0;
    // The keyboard's alert (the exclamation sound, unless the profile mutes it).
    virtual void KeyAlert() = 0;

    // ---- Connection and transfer ----
    virtual ConnectionState Connection() const = 0;
    // The TN3270E state (0 none) and the host code page's CPGID (0 unknown).
    virtual int Current3270EState() const = 0;
    virtual int HostCodePage() const = 0;
    // The code page of the texts exchanged with clients.
    virtual int AnsiCodePage() const = 0;
    // The IND$FILE transfer of the session: running (from the command typed to the end), bytes
    // sent or received so far, the PC file's size for an upload (0 for a download), the direction,
    // the last message of the host or of the transfer, and why it failed on this side (a PC file
    // that could not be read or written; empty when nothing failed here); both kept after the
    // end until the next start.
    struct TransferState
    {
        bool active = false;
        std::uint32_t progress = 0;
        std::uint32_t expected = 0;
        bool download = false;
        QString message;
        QString error;
    };
    virtual TransferState Transfer() const = 0;
    // Starts a transfer (direction in the request's flags): the command is typed on the host
    // screen and the transfer runs by itself on the host's records; the caller polls Transfer().
    // Only one transfer runs per session (Busy); NotAvailable when the family has none.
    virtual transfer::StartResult StartTransfer(const TransferRequest& request) = 0;
    // Cancels the running transfer (as the progress window's Cancel); nothing when none runs.
    virtual void CancelTransfer() = 0;

    // ---- Typing ----
    // A character and a key function through the user's whole key path (map excepted): the key
    // filters, recording, the trace, then the family. The family's answer; 0 when refused.
    virtual int TypeCharacter(char16_t character) = 0;
    virtual int ExecuteKeyFunction(int functionId) = 0;
    // A keystroke straight to the family, past the filters (one a client already saw).
    virtual void DeliverKey(const TypeAheadEntry& key) = 0;
    // Expires when the session is deleted.
    virtual std::weak_ptr<const void> LifeToken() const = 0;

    // ---- Notices ----
    virtual void AddObserver(SessionObserver* observer) = 0;
    virtual void RemoveObserver(SessionObserver* observer) = 0;

protected:
    SessionAutomation() = default;
    SessionAutomation(const SessionAutomation&) = default;
    SessionAutomation& operator=(const SessionAutomation&) = default;
};
