#pragma once
// TelnetProtocol: the Telnet layer of one session. It parses every received chunk (commands,
// subnegotiations, data), negotiates the options, TN3270E and NEW-ENVIRON, gathers the records of
// the 3270 and 5250 record mode and reports everything else to its TelnetEvents. Its source files
// follow the themes of the layer:
//   TelnetProtocolParser.cpp      the byte parser and the record buffer (RFC 854, 855, 885)
//   TelnetProtocolOptions.cpp     option negotiation and the option subnegotiations
//   TelnetProtocolTn3270E.cpp     TN3270E (RFC 2355)
//   TelnetProtocolNewEnviron.cpp  NEW-ENVIRON (RFC 1572) with the TN5250E variables (RFC 4777)
// GUI thread only.

#include "termora/engine/telnet/TelnetEvents.h"
#include "termora/engine/telnet/Tn3270EState.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>

class TelnetProtocol
{
public:
    explicit TelnetProtocol(TelnetEvents& events);

    // Before each connection: every option, the TN3270E state, functions and device name
    // cleared, the terminal type and LU lists loaded from the settings.
    void Reset();

    // Parses one received chunk; true when it held data (not only Telnet commands).
    bool Receive(const std::uint8_t* bytes, int count);

    // The record buffer has room for `count` more bytes.
    void GrowRecordBuffer(int count);
    // Drops the record gathered so far (the record family is removed).
    void ClearRecord();

    bool HostWillBinary() const { return m_hostWillBinary; }
    bool SessionWillBinary() const { return m_sessionWillBinary; }
    bool HostWillEor() const { return m_hostWillEor; }
    bool SessionWillEor() const { return m_sessionWillEor; }
    bool HostWillEcho() const { return m_hostWillEcho; }
    bool SessionWillEcho() const { return m_sessionWillEcho; }
    bool NawsAgreed() const { return m_nawsAgreed; }
    std::uint16_t FlowControl() const { return m_flowControl; }
    State3270E Get3270EState() const { return m_state3270E; }
    // The 3270 data stream moves the state on BIND, UNBIND and line-mode data.
    void Set3270EState(State3270E state) { m_state3270E = state; }
    std::uint32_t Functions3270E() const { return m_functions3270E; }
    const QString& DeviceName() const { return m_deviceName; }
    const QString& TerminalType() const { return m_terminalType; }
    const QString& RemainingTerminalTypes() const { return m_terminalTypeList; }
    const QString& RemainingLuNames() const { return m_luList; }
    // The bytes of the chunk being parsed that are not parsed yet (the families read it).
    int BytesLeftInChunk() const { return m_bytesLeftInChunk; }
    int RecordLength() const { return int(m_record.size()); }
    int RecordCapacity() const { return int(m_record.capacity()); }

    // The longest command sequence taken; a longer one is dropped up to its end.
    static constexpr int kSequenceLimit = 64;
    // The longest record taken; a longer one is dropped up to its IAC EOR.
    static constexpr int kRecordLimit = 1 << 20;

private:
    // ---- The parser (TelnetProtocolParser.cpp) ----
    // 1 when the collected sequence is complete and handled, 0 when it needs more bytes.
    int HandleTelnetCommand();
    // A sequence that reached the limit: dropped, and the rest of it skipped up to its IAC SE.
    void DropLongSequence();
    // Data bytes for the record or the stream; how many were taken.
    int TakeData(const std::uint8_t* bytes, int count);
    void AppendRecord(const std::uint8_t* bytes, int count);
    void EndRecord();
    // Data in the clear while TLS by STARTTLS is still to start: the session is ended and the
    // rest of the chunk dropped. True when that happened.
    bool RefuseClearText();

    // ---- Options (TelnetProtocolOptions.cpp) ----
    void HandleOption(std::uint8_t command, std::uint8_t option);
    void SendOptionReply(std::uint8_t command, std::uint8_t option);
    void HandleSubnegotiation();
    void AnswerTerminalTypeSend();
    void HandleStartTls();
    void SendTerminalType();
    void SendWindowSize();
    // Record mode has started (both BINARY and END-OF-RECORD agreed by the host).
    void AfterRecordModeAgreed();

    // ---- TN3270E (TelnetProtocolTn3270E.cpp) ----
    int Handle3270ESubnegotiation();
    void SendDeviceTypeRequest();
    void Complete3270E();
    void Refuse3270E();

    // ---- NEW-ENVIRON (TelnetProtocolNewEnviron.cpp) ----
    void AnswerNewEnviron(const std::uint8_t* list, int length);
    QString AppendEnvironVariable(std::uint8_t type, const QByteArray& name, const QString* value);
    static int ScanEnvironName(const std::uint8_t*& cursor, const std::uint8_t* end);

    // ---- Output and trace ----
    void Queue(std::initializer_list<std::uint8_t> bytes);
    void QueueBytes(const QByteArray& bytes);
    // Every 0xFF doubled.
    void QueueEscaped(const QByteArray& bytes);
    void Trace(char kind, const QString& text);
    // The LU list as the settings give it, environment references expanded.
    QString ProfileLuNames() const;

    TelnetEvents& m_events;

    // The sequence being collected (byte 0 IAC, byte 1 the command, byte 2 the option).
    bool m_collectingIac = false;
    std::uint16_t m_iacLength = 0;
    std::array<std::uint8_t, kSequenceLimit> m_iacBuffer {};
    // Skipping the rest of an over-long subnegotiation; the last byte skipped was an IAC that
    // may start its IAC SE.
    bool m_skippingSequence = false;
    bool m_skippedIac = false;
    int m_bytesLeftInChunk = 0;
    // The rest of the chunk being parsed is dropped; it came in the clear after the host's
    // STARTTLS FOLLOWS.
    bool m_dropRestOfChunk = false;
    bool m_clearTextAfterFollows = false;

    bool m_hostWillBinary = false;
    bool m_sessionWillBinary = false;
    // A UTF-8 character session offered BINARY for its side (once per connection), and waits
    // for the host's answer.
    bool m_binaryOffered = false;
    bool m_binaryAwaited = false;
    bool m_hostWillEor = false;
    bool m_sessionWillEor = false;
    bool m_hostWillEcho = false;
    bool m_sessionWillEcho = false;
    bool m_hostWillSga = false;
    bool m_sessionWillSga = false;
    bool m_nawsAgreed = false;
    bool m_timingMarkAgreed = false;
    bool m_terminalTypeSent = false;
    std::uint16_t m_flowControl = 0;
    // TLS has started on the host's STARTTLS FOLLOWS.
    bool m_tlsStarted = false;

    State3270E m_state3270E = State3270EOff;
    std::uint32_t m_functions3270E = 0;
    QString m_deviceName;
    QString m_terminalType;
    QString m_terminalTypeList;
    QString m_luList;

    // The record being gathered; while m_recordTooLong is set the bytes up to the next IAC EOR
    // are dropped.
    QByteArray m_record;
    bool m_recordTooLong = false;
};
