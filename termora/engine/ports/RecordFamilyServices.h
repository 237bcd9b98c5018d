#pragma once
// RecordFamilyServices: what the record families (3270, 5250) ask besides: the output buffer, the
// screen sizes, the TN3270E state, query replies, the host code page, line-mode text.
// One role of SessionServices; the session implements it; a test may give this role alone.

#include "termora/engine/telnet/Tn3270EState.h"

#include <QString>
#include <cstdint>
#include <utility>

class IndFileTransfer;
class QueryReplySet3270;

class RecordFamilyServices
{
public:
    virtual ~RecordFamilyServices() = default;

    // The output buffer, which leaves with the session's next flush (before the next received
    // data byte and at the end of each received chunk), so answers keep their order. The escaped
    // form is data, as SendHostData sends it; the plain form is for Telnet commands (IAC EOR).
    virtual void AppendOutput(const std::uint8_t* bytes, int count) = 0;
    virtual void AppendOutputEscaped(const std::uint8_t* bytes, int count) = 0;
    // The default (Erase/Write) and alternate sizes the profile gives.
    virtual int DefaultRows() const = 0;
    virtual int DefaultColumns() const = 0;
    virtual int AlternateRows() const = 0;
    virtual int AlternateColumns() const = 0;
    // Makes the screen rows x columns. The cell buffer grows, new cells zeroed and old ones kept,
    // to hold the screen and at least `capacity` cells; it never shrinks. The view re-lays out
    // when the screen's cell count changed.
    virtual void SetScreenSize(int rows, int columns, int capacity) = 0;
    // Bytes per socket send of the output flush (0 = everything at once), as a BIND image asks.
    virtual void SetSendUnit(int bytes) = 0;
    // The TN3270E state (the Telnet layer's), which the data stream moves on BIND and UNBIND, and
    // the agreed functions.
    virtual State3270E Get3270EState() const = 0;
    virtual void Set3270EState(State3270E state) = 0;
    virtual std::uint32_t Functions3270E() const = 0;
    // The query replies of the session's terminal model; null when the model has none.
    virtual const QueryReplySet3270* QueryReplies() const = 0;
    // The host code page's character set and code page identifiers (GCSGID, CPGID); 0 for unknown.
    virtual std::pair<int, int> HostCodePageIds() const = 0;
    // Double-byte mode: the host code page carries a double-byte part.
    virtual bool DoubleByteMode() const = 0;
    // The double-byte set's identifiers (GCSGID, CPGID) of the host code page; 0 for unknown.
    virtual std::pair<int, int> DbcsCodePageIds() const = 0;
    // Writes a character into byte 0 of a cell; one above 255 takes two cells (high byte first)
    // and is dropped when the second cell lies past the screen.
    virtual void PutChar(int position, unsigned character) = 0;
    // Whether the session is the one on screen (a hidden session keeps its pending alarm).
    virtual bool IsShown() const = 0;
    // Writes line-mode text (NVT-DATA, SSCP-LU-DATA) into the screen from the cursor on, as a
    // line terminal does; `hostCodes` when the bytes are host codes already. The count.
    virtual int WriteLineModeText(const std::uint8_t* bytes, int count, bool hostCodes) = 0;
    // The character of a host code (a double-byte code for a pair) through the session's host
    // code page, for the text that copy, scripts and WinHLLAPI read off the screen.
    virtual char16_t FromHost(std::uint16_t hostCode) const = 0;
    // The host code of a byte of the session's ANSI text, for the strings WinHLLAPI types.
    virtual std::uint8_t TextToHost(std::uint8_t textByte) const = 0;
    // The session's IND$FILE transfer, which the 3270 display family attaches to while installed
    // and drives with the host's records; null when the session has none.
    virtual IndFileTransfer* FileTransfer() = 0;

protected:
    RecordFamilyServices() = default;
    RecordFamilyServices(const RecordFamilyServices&) = default;
    RecordFamilyServices& operator=(const RecordFamilyServices&) = default;
};
