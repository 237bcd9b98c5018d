#pragma once
// ScriptHost: the frame's side of scripts. It owns every script, keeps their chain (timer ids 110,
// then the last one's plus 1), the store counter and which script runs on which session, and
// turns the frame's posted events and timers into steps. Scripts are found by id, so an event for
// a script that is gone does nothing; a script is deleted only by its delete event and never while
// one of its own calls runs (the delete then waits for the call to return). GUI thread only.

#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CTermoraScript;
class ScriptFrame;
class SessionAutomation;

class ScriptHost
{
public:
    static constexpr std::uint32_t kFirstTimerId = 110;

    explicit ScriptHost(ScriptFrame& frame);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // A top-level script on the session (or none) with the argument text; false when it did not
    // start (the user was told).
    bool Run(SessionAutomation* session, const QString& arguments, bool addToRecent);
    // A script made for Start; Discard deletes one whose Start failed.
    CTermoraScript& Create(SessionAutomation* session, std::uint32_t parentId);
    void Discard(std::uint32_t id);

    // The frame's WM_SCRIPT_EVENT: a step (`ended` false) or the deletion of the script.
    void OnScriptEvent(std::uint32_t id, bool ended);
    // A frame timer: true when it was a script's (the frame has stopped it).
    bool OnTimer(std::uint32_t timerId);
    // A timer id that belongs to scripts.
    static bool IsScriptTimer(std::uint32_t timerId) { return timerId >= kFirstTimerId; }

    CTermoraScript* Find(std::uint32_t id) const;
    CTermoraScript* RunningScript(const SessionAutomation* session) const;
    void SetRunningScript(SessionAutomation* session, CTermoraScript* script);
    void ForgetSession(const SessionAutomation* session);
    // The script Cancel Script acts on: the session's, else the newest script without a session.
    CTermoraScript* CancelTarget(const SessionAutomation* session) const;
    std::size_t Count() const { return m_chain.size(); }
    // How long one step may run statements that go on at once before the message loop turns
    // (zero: one statement per step).
    std::chrono::microseconds TimeSlice() const { return m_timeSlice; }
    void SetTimeSlice(std::chrono::microseconds slice) { m_timeSlice = slice; }
    static constexpr std::chrono::microseconds kTimeSlice {4000};

private:
    ScriptFrame& m_frame;
    std::vector<std::unique_ptr<CTermoraScript>> m_chain;
    std::map<const SessionAutomation*, std::uint32_t> m_running;
    int m_storeCounter = 0;
    std::uint32_t m_nextId = 1;
    std::chrono::microseconds m_timeSlice = kTimeSlice;
};
