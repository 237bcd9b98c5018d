#pragma once
// The table of a session's terminal family: 23 routines of the session that the installed family
// sets. An empty entry means that the family does not support the operation; every caller tests
// the entry before calling it.

#include <QString>
#include <cstdint>

class CTermoraSession;
class ScreenRenderer;
struct HllRequestArea;
struct KeyboardStatus;
struct PrinterThreadJob;
struct ScreenTextArea;

struct TerminalPersonality
{
    // Sets up the other entries.
    void (CTermoraSession::*Install)() = nullptr;
    int (CTermoraSession::*Remove)() = nullptr;
    // A whole record (3270, 5250), or a received chunk for the character families, which return
    // how many bytes they took (they stop before the next IAC).
    int (CTermoraSession::*HostData)(int length, const std::uint8_t* bytes) = nullptr;
    // Draws the cells through the renderer's DrawCellRun (inside a paint or print pass).
    void (CTermoraSession::*Paint)(ScreenRenderer& renderer) = nullptr;
    void (CTermoraSession::*KeyFunction)(int functionId) = nullptr;
    int (CTermoraSession::*Character)(char16_t character) = nullptr;
    int (CTermoraSession::*MouseAction)(int functionId, int column, int row) = nullptr;
    void (CTermoraSession::*EraseSelection)() = nullptr;
    void (CTermoraSession::*PasteText)(const QString& text) = nullptr;
    int (CTermoraSession::*GetText)(ScreenTextArea& area) = nullptr;
    int (CTermoraSession::*GetTextAt)(int position, int count, QString& text,
                                      QByteArray* attributes, int flags) = nullptr;
    int (CTermoraSession::*SetCursor)(int address, int flag) = nullptr;
    int (CTermoraSession::*FileTransfer)() = nullptr;
    int (CTermoraSession::*FlushLog)() = nullptr;
    void (CTermoraSession::*PrintJobStatus)(PrinterThreadJob* job, int status) = nullptr;
    int (CTermoraSession::*HllapiFunction)(int function, HllRequestArea* request) = nullptr;
    int (CTermoraSession::*IsDoubleWidth)(int position) = nullptr;
    int (CTermoraSession::*IsDoubleHeight)(int position) = nullptr;
    // 0 single-byte, 1 first half, 2 second half of a double-byte character; the 3270 and 5250
    // families also give -1 for a shift-out and -2 for a shift-in cell.
    int (CTermoraSession::*DbcsCellKind)(int position) = nullptr;
    QString (CTermoraSession::*StatusText)(int position) = nullptr;
    int (CTermoraSession::*IsFieldAttribute)(int position) = nullptr;
    // The keyboard's lock and its reason; a family without it never locks. The error reset
    // (Reset key): true when the keyboard is unlocked after it.
    KeyboardStatus (CTermoraSession::*KeyboardState)() const = nullptr;
    bool (CTermoraSession::*ResetKeyboard)() = nullptr;
};
