#pragma once
// Tn5250Services: what the 5250 families ask besides: the query response and the host PC command
// (the printer's log and data go to SessionCoreServices::PrintJobs).
// One role of SessionServices; the session implements it; a test may give this role alone.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

class Tn5250Services
{
public:
    virtual ~Tn5250Services() = default;

    // The 5250 query response of the session's terminal model (found by the profile's model
    // name); empty when the model has none.
    virtual std::span<const std::uint8_t> QueryResponse5250() const = 0;
    // A command line the host asks to run (the host PC command). It runs only after the user
    // confirmed this exact text: split into an argument list and started without a shell; when it
    // cannot start, only a document or an address it names (http, https, mailto, an existing file
    // that is not executable) is opened instead. True when it ran or was opened.
    virtual bool RunHostPcCommand(const QString& command, bool wait) = 0;

protected:
    Tn5250Services() = default;
    Tn5250Services(const Tn5250Services&) = default;
    Tn5250Services& operator=(const Tn5250Services&) = default;
};
