#pragma once
// What the Telnet layer asks of its session. The layer parses the host's bytes and negotiates;
// the session sends, hands the host's data to the installed terminal family, switches families
// and runs TLS.

#include "termora/engine/telnet/TelnetSettings.h"

#include <QString>
#include <cstdint>

class TelnetEvents
{
public:
    virtual ~TelnetEvents() = default;

    // The session's settings as they are now.
    virtual TelnetSettings CurrentTelnetSettings() const = 0;
    // CurrentTelnetSettings().tlsRequired alone, asked for every run of data the host sends.
    virtual bool TelnetTlsRequired() const { return CurrentTelnetSettings().tlsRequired; }

    // Answers for the host, in order; they leave with the next FlushTelnetOutput or when the
    // session has parsed the chunk.
    virtual void QueueTelnetOutput(const std::uint8_t* bytes, int count) = 0;
    virtual void FlushTelnetOutput() = 0;

    // Whether host data is gathered into records (ended by IAC EOR) or passed on as a stream.
    virtual bool InRecordMode() const = 0;
    // A run of the character stream (a doubled 0xFF comes as the two bytes); returns how many
    // bytes the family took.
    virtual int DeliverStream(const std::uint8_t* bytes, int count) = 0;
    // A whole record, IAC IAC already made one 0xFF.
    virtual void DeliverRecord(const std::uint8_t* bytes, int count) = 0;

    // A trace line: '<' a command received, '>' one sent (both "IAC ..." lines), ';' a note.
    virtual void TraceTelnetLine(char kind, const QString& text) = 0;

    // The host's first TERMINAL-TYPE SEND: a family that answers with its own type takes over.
    virtual void TerminalTypeAsked() = 0;
    // The host now sends BINARY and END-OF-RECORD: record mode may start.
    virtual void RecordModeAgreed() = 0;
    // The host or the session withdrew BINARY or END-OF-RECORD, or the user chose NVT.
    virtual void RecordModeWithdrawn() = 0;
    // The host took none of the terminal types: true to go on in NVT; on false the session has
    // closed the connection.
    virtual bool ContinueInNvt() = 0;

    // The host's STARTTLS FOLLOWS: the handshake on the connection; true when TLS now runs.
    virtual bool StartTlsHandshake() = 0;
    // The host sent data or ended its negotiation while TLS by STARTTLS was still to start: the
    // session ends the connection.
    virtual void TlsNotOffered() = 0;

    // The connection the chunk came from is gone: the rest of the chunk is not read.
    virtual bool TelnetReadingStopped() const = 0;
};
