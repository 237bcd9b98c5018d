#pragma once
// What the Telnet layer needs to know of its session to answer the host: the family asked for,
// the profile's terminal types, LU names and TN3270E and TN5250E choices, the sizes NAWS reports,
// the code page of texts on the wire and the STARTTLS choice. The session gives them at the
// moment they are needed, so that a settings change applies to the next answer.

#include "termora/model/TerminalFamilies.h"

#include <QString>

struct TelnetSettings
{
    TerminalFamily requestedFamily = kFamilyNvt;
    // The profile's ';'-separated terminal types.
    QString terminalTypes;
    // The profile's LU or device names as written there (environment references not expanded).
    QString luNames;
    // TN5250E printer variables.
    QString messageQueueName;
    QString messageQueueLibrary;
    bool hostPrintTransform = false;
    bool tn3270EDisabled = false;
    // A printer session asks for its LU with ASSOCIATE instead of CONNECT.
    bool tn3270EAssociate = false;
    // NAWS reports the alternate size.
    int alternateRows = 24;
    int alternateColumns = 80;
    // Texts on the wire (terminal types, LU names, NEW-ENVIRON values) are in this code page.
    unsigned ansiCodePage = 1252;
    // The session can start TLS and the profile asks for it by STARTTLS.
    bool startTls = false;
    // Until TLS runs, the host may send no data and may not finish its negotiation: the profile
    // asks for STARTTLS and no proxy login dialogue is under way.
    bool tlsRequired = false;
};
