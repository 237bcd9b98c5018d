#pragma once
// SessionServices: what a terminal family may ask of the session that holds it.
//
// A family (termora/engine/vt/, tn3270/, tn5250/) owns its own state and reaches the session only
// through this interface. It is made of role interfaces, one header each, so that code and tests
// can depend on the roles they use: SessionCoreServices (bytes to the host, the screen buffer,
// the cursor, status, trace, clock, options), RecordFamilyServices (3270 and 5250),
// PresentationServices, KeyboardServices, VtServices and Tn5250Services. CTermoraSession
// implements them all; tests give a recorder that writes one line per call, so a family is tested
// without a session or a socket.
//
// GUI thread only. The family may call any service from inside its own slot routines.

#include "termora/engine/ports/KeyboardServices.h"
#include "termora/engine/ports/PresentationServices.h"
#include "termora/engine/ports/RecordFamilyServices.h"
#include "termora/engine/ports/SessionCoreServices.h"
#include "termora/engine/ports/Tn5250Services.h"
#include "termora/engine/ports/VtServices.h"

class SessionServices : public SessionCoreServices,
                        public RecordFamilyServices,
                        public PresentationServices,
                        public KeyboardServices,
                        public VtServices,
                        public Tn5250Services
{
public:
    ~SessionServices() override = default;

protected:
    SessionServices() = default;
    SessionServices(const SessionServices&) = default;
    SessionServices& operator=(const SessionServices&) = default;
};
