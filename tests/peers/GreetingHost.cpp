/*
 * Plays a host that greets its client once and then drains what it sends until the connection
 * ends.
 */
#include "tests/peers/GreetingHost.h"

#include <sys/socket.h>
#include <utility>

GreetingHost::GreetingHost(QByteArray greeting) : m_greeting(std::move(greeting))
{
    Start();
}

GreetingHost::~GreetingHost()
{
    // Stops here, while m_greeting and this class's Run() still exist; the base's destructor would
    // be too late.
    Stop();
}

const char* GreetingHost::Run()
{
    if (!m_greeting.isEmpty()
        && ::send(connection(), m_greeting.constData(), std::size_t(m_greeting.size()),
                  MSG_NOSIGNAL)
            != m_greeting.size())
        return "the greeting did not go out";
    char buffer[4096];
    while (ReceiveSome(buffer, sizeof buffer) > 0) {
    }
    return "";
}
