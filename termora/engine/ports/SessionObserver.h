#pragma once
// SessionObserver: what a collaborator of the session hears of it, instead of the session calling
// its clients by name. A collaborator subscribes with SessionAutomation::AddObserver and leaves
// with RemoveObserver (at the latest in its destructor); every notice has an empty default, so an
// observer overrides only those it uses. The session notifies in the order of subscription.
//
// GUI thread only. An observer may call back into the session, but must not subscribe or leave
// from inside a notice.

#include "termora/engine/ports/ConnectionState.h"

#include <cstdint>

class SessionObserver
{
public:
    // The bits of a screen update (the WinHLLAPI host-notification bits).
    enum UpdateBits : std::uint8_t {
        kOiaUpdated = 0x08,
        kPsUpdated = 0x10,
    };

    virtual ~SessionObserver() = default;

    // The screen or the operator information changed: `bits` holds kPsUpdated when cells changed,
    // kOiaUpdated when the status did; `fromHost` when a host record or host text did it (else a
    // local edit: typing, a key function, Undo).
    virtual void ScreenUpdated(std::uint8_t /*bits*/, bool /*fromHost*/) {}
    // The cursor's address changed (by the host or locally).
    virtual void CursorMoved(int /*address*/) {}
    // The terminal family unlocked its keyboard.
    virtual void KeyboardUnlocked() {}
    // The connection state changed (every change the trace shows).
    virtual void ConnectionChanged(ConnectionState /*previous*/, ConnectionState /*current*/) {}
    // The session is being destroyed: the observer must let go of it.
    virtual void SessionClosing() {}

protected:
    SessionObserver() = default;
    SessionObserver(const SessionObserver&) = default;
    SessionObserver& operator=(const SessionObserver&) = default;
};
