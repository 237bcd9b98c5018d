/*
 * Plays the host's side of a TN3270E session from a script: static builders make the record bytes,
 * and the constructor starts the thread on which Run() negotiates, then sends the records.
 */
#include "tests/peers/Tn3270EHost.h"

#include "tests/peers/PeerTestHelpers.h"

using peertest::Bytes;

QByteArray Tn3270EHost::Header(std::uint8_t type, std::uint8_t response, std::uint16_t sequence)
{
    // High byte first: sequence 0x00FF gives 00 FF, its 0xFF left single because doubling belongs
    // to the framing.
    return Bytes({type, 0, response, sequence >> 8, sequence & 0xFF});
}

QByteArray Tn3270EHost::Bind24x80()
{
    return Bytes({0x31, 0x01, 0x03, 0x03, 0xB1, 0x90, 0x30, 0x80, 0x00, 0x00, 0x87, 0x85, 0x87,
                  0x85, 0x02, 0x80, 0x00, 0x00, 0x00, 0x00, 0x18, 0x50, 0x18, 0x50, 0x7E, 0x00});
}

Tn3270EHost::Script Tn3270EHost::NameScreenAnsweredWithOk()
{
    // 3270-DATA (0) and BIND-IMAGE (3) records, no response asked; the function BIND-IMAGE (0).
    const QByteArray screen = Header(0x00, 0x00, 1)
        + Bytes({0xF5, 0xC3, 0x1D, 0x60, 0xD5, 0xC1, 0xD4, 0xC5, 0x1D, 0x40, 0x13, 0x11, 0x40,
                 0xD0, 0x1D, 0x60});
    // The address C1 50 keeps six bits per byte: 1 * 64 + 16 = 80, the first cell of row 1.
    const QByteArray answer = Header(0x00, 0x00, 2) + Bytes({0xF1, 0xC2, 0x11, 0xC1, 0x50, 0xD6, 0xD2});
    Script script {"TERMLU1", Bytes({0x00}), {}, {answer}};
    script.records = {Header(0x03, 0x00, 0) + Bind24x80(), screen};
    return script;
}

Tn3270EHost::Tn3270EHost(Script script) : m_script(std::move(script))
{
    // Started in the body, once the members that Run() uses exist.
    Start();
}

Tn3270EHost::~Tn3270EHost()
{
    // Must happen here: by the base destructor, the members and this Run() override are gone.
    Stop();
}

const char* Tn3270EHost::Run()
{
    if (const char* failure = NegotiateTn3270E(m_script.deviceName, m_script.functions,
                                               m_optionAnswer, m_negotiation))
        return failure;
    // The records and the marker; with answers, the client's first 3270-DATA record between.
    return SendRecordsAndMarker(m_script.records, m_script.answers,
                                [](const QByteArray& record) {
                                    // Byte 0 is the data type, so a RESPONSE record (0x02) does
                                    // not pass for the AID.
                                    return !record.isEmpty() && record[0] == 0x00;
                                },
                                "no 3270-DATA record from the client");
}
