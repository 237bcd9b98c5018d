#pragma once
// A scripted host that sends its greeting (nothing when there is none: a host that says nothing)
// and then only reads what the client sends, until the client leaves: heard() tells how much came.

#include "tests/peers/ScriptedLoopbackHost.h"

#include <QByteArray>

class GreetingHost : public ScriptedLoopbackHost
{
public:
    explicit GreetingHost(QByteArray greeting);
    ~GreetingHost() override;

protected:
    const char* Run() override;

private:
    const QByteArray m_greeting;
};
