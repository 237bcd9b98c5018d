#pragma once
// The table of a session's terminal family: 23 routines that the installed family sets, each
// called with the session (the tables and their routines are in personality/). An empty entry
// means that the family does not support the operation; every caller tests the entry before
// calling it.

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
    void (*Install)(CTermoraSession& session) = nullptr;
    int (*Remove)(CTermoraSession& session) = nullptr;
    // A whole record (3270, 5250), or a received chunk for the character families, which return
    // how many bytes they took (they stop before the next IAC).
    int (*HostData)(CTermoraSession& session, int length, const std::uint8_t* bytes) = nullptr;
    // Draws the cells through the renderer's DrawCellRun (inside a paint or print pass).
    void (*Paint)(CTermoraSession& session, ScreenRenderer& renderer) = nullptr;
    void (*KeyFunction)(CTermoraSession& session, int functionId) = nullptr;
    int (*Character)(CTermoraSession& session, char16_t character) = nullptr;
    int (*MouseAction)(CTermoraSession& session, int functionId, int column, int row) = nullptr;
    void (*EraseSelection)(CTermoraSession& session) = nullptr;
    void (*PasteText)(CTermoraSession& session, const QString& text) = nullptr;
    int (*GetText)(CTermoraSession& session, ScreenTextArea& area) = nullptr;
    int (*GetTextAt)(CTermoraSession& session, int position, int count, QString& text,
                     QByteArray* attributes, int flags) = nullptr;
    int (*SetCursor)(CTermoraSession& session, int address, int flag) = nullptr;
    int (*FileTransfer)(CTermoraSession& session) = nullptr;
    int (*FlushLog)(CTermoraSession& session) = nullptr;
    void (*PrintJobStatus)(CTermoraSession& session, PrinterThreadJob* job, int status) = nullptr;
    int (*HllapiFunction)(CTermoraSession& session, int function,
                          HllRequestArea* request) = nullptr;
    int (*IsDoubleWidth)(CTermoraSession& session, int position) = nullptr;
    int (*IsDoubleHeight)(CTermoraSession& session, int position) = nullptr;
    // 0 single-byte, 1 first half, 2 second half of a double-byte character; the 3270 and 5250
    // families also give -1 for a shift-out and -2 for a shift-in cell.
    int (*DbcsCellKind)(CTermoraSession& session, int position) = nullptr;
    QString (*StatusText)(CTermoraSession& session, int position) = nullptr;
    int (*IsFieldAttribute)(CTermoraSession& session, int position) = nullptr;
    // The keyboard's lock and its reason; a family without it never locks. The error reset
    // (Reset key): true when the keyboard is unlocked after it.
    KeyboardStatus (*KeyboardState)(const CTermoraSession& session) = nullptr;
    bool (*ResetKeyboard)(CTermoraSession& session) = nullptr;
};
