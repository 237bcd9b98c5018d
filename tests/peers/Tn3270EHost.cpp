#include "tests/peers/Tn3270EHost.h"

Tn3270EHost::Tn3270EHost(Script script) : m_script(std::move(script))
{
    Start();
}

Tn3270EHost::~Tn3270EHost()
{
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
                                    return !record.isEmpty() && record[0] == 0x00;
                                },
                                "no 3270-DATA record from the client");
}
