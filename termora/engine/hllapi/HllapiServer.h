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
// notification) belongs to the program that started it, as the request's connection tells it
// (process id and start time): only that program's calls reach it, its Stop and Reset System end
// it, and another program's calls find none of their own ("not started"). Two programs' intercepts,
// close intercepts and notifications on one session are each their own: a key the user types goes
// to the intercept started first that takes it and stays that program's, a close request reaches
// every close intercept, each notification has its own host-update marks (the record shows what
// all of them ask and have). A service whose program has ended ends when a key or a close meets
// it, or at the next request of any client, and the status line says so. Keys the intercept held
// for such a program are dropped with that word, never handed to another program.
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
#include <vector>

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
    // Stores the frame's handle in the record of the short name, now when the lock can be had,
    // else once it frees (a client stopped inside a call holds it); Release zeroes the record,
    // closes the events and drops the intercept queues.
    void Register();
    void Release();
    // The profile's short name changed while the session runs: the old record goes and the new
    // one is taken at once, unless a window (a session of this or another Termora) holds it;
    // then the session keeps what it had.
    void FollowShortName();
    // One request of a client (the process that sent it; unknown for a request whose sender the
    // connection did not tell): the return code. A client given without its start time has it
    // read where the request starts or checks a service, not for every copy.
    int HandleRequest(int function, const platform::TaskIdentity& client = {});
    // Ends what programs that have ended started on the session: their keystroke intercept (the
    // keys it held are dropped), reservation, close intercept and host notification. The status
    // line says what ended; true when anything did.
    bool EndServicesOfEndedPrograms();

    // What the clients did to the keyboard: the reservation, and whether they send keys now.
    HllKeyboardState& Keyboard() { return m_keyboard; }

    // One program's keystroke intercept: the keys it took, oldest first (a ring of 1024 entries,
    // made on the first key), and the one its Get Key took last (a copy, never a pointer into the
    // ring).
    struct Intercept
    {
        platform::TaskIdentity program;
        bool aidOnly = false;
        TypeAheadRing keys;
        std::optional<TypeAheadEntry> held;
    };
    // The program's intercept, started (or its AID-only option changed): from now on the keys it
    // takes go to it unless an intercept started earlier takes them.
    Intercept& StartIntercept(const platform::TaskIdentity& program, bool aidOnly);
    bool Intercepting() const { return !m_intercepts.empty(); }
    // The keys the intercepts hold for their programs, taken or not.
    int KeysQueued() const;
    // 1 queued for the intercept that takes the key (the Keystroke Intercept event is pulsed); 0
    // none takes it, or its ring is full: the key is lost and the alarm sounds, so the user knows
    // it did not go anywhere.
    int QueueInterceptedKey(std::uint8_t kind, int value);
    // An intercept takes the key for its program now (not while a client sends keys).
    bool Intercepts(const TypeAheadEntry& key) const;
    // Marks each notification's host-update flags (0x10 the presentation space, 0x08 the OIA) as
    // its program asked, and pulses the event when any was marked.
    void NotifyHostUpdate(std::uint8_t update);

    // Close intercept: the frame's close command asks, and tells every program holding it back
    // that it was refused.
    bool CloseInterceptActive() const { return !m_closeIntercepts.empty(); }
    void SetCloseRequested();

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
    int StartHostNotification(Call& call, const platform::TaskIdentity& caller);
    // Query Host Update of the caller's notification (its marks cleared, or kept when `keep`).
    int HostUpdates(Call& call, const platform::TaskIdentity& caller, bool keep);
    int StopHostNotification(Call& call, const platform::TaskIdentity& caller);
    int StartCloseIntercept(Call& call, const platform::TaskIdentity& caller);
    int QueryCloseIntercept(const platform::TaskIdentity& caller);
    int StopCloseIntercept(Call& call, const platform::TaskIdentity& caller);
    int StartKeystrokeIntercept(Call& call, const platform::TaskIdentity& caller);
    int StopKeystrokeIntercept(Call& call, const platform::TaskIdentity& caller);
    int GetKey(Call& call, const platform::TaskIdentity& caller);
    int PostInterceptStatus(Call& call, const platform::TaskIdentity& caller);
    // Formats the next key of the intercept for Get Key: output[0] holds the escape character,
    // the answer goes to output[1] to [7], `length` gets its length. The return code.
    int TakeInterceptedKey(Intercept& intercept, std::uint8_t* output, char escape,
                           std::uint16_t& length);
    // The program's own, or nothing.
    Intercept* InterceptOf(const platform::TaskIdentity& program);
    // The intercept started first that takes the key, or nothing.
    Intercept* InterceptTaking(const TypeAheadEntry& key) const;
    // The record's bits of what all programs started: the keystroke intercept's (0x80 any, 0x40
    // every one AID keys only), the close intercept's (0x20 any), and the notify flags (0x80 any,
    // the updates any asks for, the marks any has). With no record, nothing.
    void ShowIntercepts(hllshared::HllSessionRecord* record) const;
    void ShowCloseIntercepts(hllshared::HllSessionRecord* record) const;
    void ShowNotifications(hllshared::HllSessionRecord* record) const;
    // Drops the events no service needs any more.
    void CloseUnusedEvents();
    // The session's record in the area, when it has one.
    hllshared::HllSessionRecord* Record() const;
    // Send File and Receive File: the transfer the parameter string asks for, started.
    int FileTransfer(bool download, Call& call);

    SessionAutomation& m_session;
    int m_index = -1;
    // The record of this index is taken once the lock frees.
    bool m_registering = false;
    int m_registeringIndex = -1;
    bool m_released = false;
    HllKeyboardState m_keyboard;
    // The programs' services (unknown programs are never taken for ended).
    // Keystroke intercepts, in the order they started (owned: references stay valid).
    std::vector<std::unique_ptr<Intercept>> m_intercepts;
    struct CloseIntercept
    {
        platform::TaskIdentity program;
        // The user tried to close Termora since the program last asked.
        bool requested = false;
    };
    std::vector<CloseIntercept> m_closeIntercepts;
    struct Notification
    {
        platform::TaskIdentity program;
        // 0x80, the updates asked for (0x40, 0x20) and those since the program last asked (0x10,
        // 0x08), as the record's notify flags.
        std::uint8_t flags = 0;
    };
    std::vector<Notification> m_notifications;
    platform::TaskIdentity m_reserveClient;
    // Opened by name (the client creates them) while a service needs them; null otherwise.
    std::unique_ptr<platform::NamedEvent> m_hostNotify;
    std::unique_ptr<platform::NamedEvent> m_keystrokeEvent;
};
