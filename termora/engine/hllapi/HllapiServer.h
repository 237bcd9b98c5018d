#pragma once
// HllapiServer: a session's side of WinHLLAPI. It keeps the session's record in the shared area
// (by the profile's short name), serves the requests the main frame hands it, and is the first
// filter of the session's key path: a reserved keyboard refuses the user's keys, and a Keystroke
// Intercept takes them for the client. It reads and drives the session only through
// SessionAutomation and hears its updates as a SessionObserver: the host notification pulses with
// 24 (presentation space and OIA) when a host write changed the screen and with 8 (OIA) when the
// keyboard unlocks.
//
// Each service a client starts (keystroke intercept, reservation, close intercept, host
// notification) belongs to the program that started it, as the request's connection tells it: a
// service whose program has ended ends when a key or a close meets it, or at the next request of
// any client, and the status line says so. Keys the intercept held for such a program are
// dropped with that word, never handed to another program.
//
// Everything here reads the request area and the record of the shared area, which any process of
// the user can write: every offset comes from HllSharedView's checks, and every length taken from
// the request is checked against the room left in the mapping before a byte is read or written.

#include "termora/engine/hllapi/HllKeyboardState.h"
#include "termora/engine/ports/SessionObserver.h"
#include "termora/engine/TypeAheadRing.h"
#include "termora/engine/keys/KeyFilter.h"
#include "termora/model/TerminalFamilies.h"
#include "platform/TaskIdentity.h"

#include <cstdint>
#include <memory>
#include <optional>

class SessionAutomation;

namespace hllshared {
struct HllRequestArea;
struct HllSessionRecord;
}
namespace platform {
class NamedEvent;
}

class HllapiServer : public SessionObserver, public KeyFilter
{
public:
    explicit HllapiServer(SessionAutomation& session);
    ~HllapiServer() override;
    HllapiServer(const HllapiServer&) = delete;
    HllapiServer& operator=(const HllapiServer&) = delete;

    // The record of the short name: 0 ("A") to 25 ("Z"); -1 when the session has none (no short
    // name, or the shared area could not be had when it registered).
    int ShortNameIndex() const { return m_index; }
    // Stores the frame's handle in the record of the short name; Release zeroes the record,
    // closes the events and drops the intercept queue.
    void Register();
    void Release();
    // The profile's short name changed while the session runs: the old record goes and the new
    // one is taken at once, unless a window (a session of this or another Termora) holds it;
    // then the session keeps what it had.
    void FollowShortName();
    // One request of a client (the process that sent it; unknown for a request whose sender the
    // connection did not tell): the return code.
    int HandleRequest(int function, const platform::TaskIdentity& client = {});
    // Ends what programs that have ended started on the session: their keystroke intercept (the
    // keys it held are dropped), reservation, close intercept and host notification. The status
    // line says what ended; true when anything did.
    bool EndServicesOfEndedPrograms();

    // What the client did to the keyboard, and the keys its Keystroke Intercept took (a ring of
    // 1024 entries, made on first use).
    HllKeyboardState& Keyboard() { return m_keyboard; }
    TypeAheadRing& InterceptedKeys() { return m_interceptedKeys; }
    // 1 queued for the client (its Keystroke Intercept event is pulsed); 0 the ring is full: the
    // key is lost and the alarm sounds, so the user knows it did not go anywhere.
    int QueueInterceptedKey(std::uint8_t kind, int value);
    // A Keystroke Intercept takes the key for the client now (not while the client sends keys).
    bool Intercepts(const TypeAheadEntry& key) const;
    // Formats the next intercepted keystroke for Get Key: output[0] holds the escape character,
    // the answer goes to output[1] to [7], `length` gets its length. The return code.
    int TakeInterceptedKey(std::uint8_t* output, char escape, std::uint16_t& length);
    // Marks the record's notify flags for the update (0x10 the presentation space, 0x08 the OIA)
    // as the client asked, and pulses its event when any was marked.
    void NotifyHostUpdate(std::uint8_t update);

    // Close intercept: the frame's close command asks, and tells the server it was refused.
    bool CloseInterceptActive() const { return m_closeIntercept; }
    void SetCloseRequested() { m_closeRequested = true; }

    // What Copy OIA shows, and the 103-byte answer it builds (format byte, image, group bytes).
    struct OiaState
    {
        TerminalFamily family = 0;
        int shortNameIndex = 0;
        int state3270E = 0;
        bool insertMode = false;
        int inhibitReason = 0;
        int hostError = 0;
        bool messageLight = false;
    };
    OiaState CurrentOiaState() const;
    static void BuildOia(const OiaState& state, bool newOia, std::uint8_t* answer);
    static std::uint8_t OiaToAscii(std::uint8_t oiaByte);

    // SessionObserver
    void ScreenUpdated(std::uint8_t bits, bool fromHost) override;
    void KeyboardUnlocked() override;
    void SessionClosing() override;
    // KeyFilter: the reservation and the intercept.
    std::optional<int> FilterKey(const TypeAheadEntry& key) override;

private:
    struct Call
    {
        hllshared::HllRequestArea* request;
        hllshared::HllSessionRecord* record;
        std::uint8_t* data;
        std::size_t room;
    };
    int FamilyFunction(int function, Call& call);
    int CopyPsToString(Call& call);
    int CopyOia(Call& call);
    int QuerySessionStatus(Call& call);
    int SetCursor(Call& call);
    int SendKey(Call& call);
    int StartHostNotification(Call& call);
    int StartKeystrokeIntercept(Call& call);
    int StopKeystrokeIntercept(Call& call);
    // Ends the keystroke intercept: its event, its queue and the held key; the record's bits.
    void EndKeystrokeIntercept(hllshared::HllSessionRecord* record);
    // The session's record in the area, when it has one.
    hllshared::HllSessionRecord* Record() const;
    int GetKey(Call& call);
    int PostInterceptStatus(Call& call);
    // Send File and Receive File: the transfer the parameter string asks for, started.
    int FileTransfer(bool download, Call& call);

    SessionAutomation& m_session;
    int m_index = -1;
    bool m_closeIntercept = false;
    bool m_closeRequested = false;
    bool m_released = false;
    HllKeyboardState m_keyboard;
    TypeAheadRing m_interceptedKeys;
    // Opened by name (the client creates them); null while not open.
    std::unique_ptr<platform::NamedEvent> m_hostNotify;
    std::unique_ptr<platform::NamedEvent> m_keystrokeEvent;
    // The keystroke Get Key took last, kept as a copy (never a pointer into the queue).
    std::optional<TypeAheadEntry> m_heldKey;
    // The programs that started the services (unknown: never taken for ended).
    platform::TaskIdentity m_interceptClient;
    platform::TaskIdentity m_reserveClient;
    platform::TaskIdentity m_closeClient;
    platform::TaskIdentity m_notifyClient;
};
