/*
 * Stands in for the program's window and its list of sessions, so that scripts run without either.
 * FakeScriptFrame owns a FakeScriptSessions and hands it out through Sessions(); both answer from
 * public fields that a test fills beforehand and keep public records of what was asked of them. A
 * posted event stays in `events` until Pump or a test's own loop takes it, so a script moves on
 * when the test lets it. Sessions and settings are plain pointers that aren't owned here and have
 * to outlive their use.
 */
#pragma once
// FakeScriptFrame: the main window as scripts see it, for tests. Posted events wait in a queue
// that Pump hands to the host; timers fire when a test calls Fire; status texts, trace lines and
// the recent list are recorded.

#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptSessionPort.h"
#include "termora/engine/ports/SessionAutomation.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace scripttest {

// The frame's sessions as the session commands see them: numbered hold recording sessions a test
// puts there; what acts is written into `log`.
class FakeScriptSessions : public ScriptSessionPort
{
public:
    int MaxSessions() const override { return maxSessions; }
    SessionAutomation* SessionInSlot(int number) const override
    {
        const auto found = numbered.find(number);
        return found == numbered.end() ? nullptr : found->second;
    }
    int FindFreeSessionNumber() const override
    {
        // Numbers start at 1, which leaves 0 free to mean that all slots are taken.
        for (int n = 1; n <= maxSessions; ++n)
            if (!numbered.count(n))
                return n;
        return 0;
    }
    int FindSessionByName(const QString& name) const override
    {
        // The map runs by ascending number, so of two sessions with the same name the lower number
        // wins. The pointers are used unchecked, so `numbered` must not hold a null one.
        for (const auto& [number, session] : numbered)
            if (session->SessionName().compare(name, Qt::CaseInsensitive) == 0)
                return number;
        return 0;
    }
    bool FindSessionProfile(const QString& name, QString& startupScript) const override
    {
        // The names are compared one by one because a lookup in the map would respect case. An
        // unknown name leaves `startupScript` as it was.
        for (const auto& [profile, script] : profiles)
            if (profile.compare(name, Qt::CaseInsensitive) == 0) {
                startupScript = script;
                return true;
            }
        return false;
    }
    SessionAutomation* OpenSession(int number, const QString& profile) override
    {
        // Logged before the check, so an attempt that fails for want of an `opened` session is
        // recorded too. On success the session also enters `numbered`, where the lookups by number
        // and by name then find it.
        log.append(QStringLiteral("open %1 %2").arg(number).arg(profile));
        if (!opened)
            return nullptr;
        numbered[number] = opened;
        return opened;
    }
    void ActivateSession(SessionAutomation& session) override
    {
        log.append(QStringLiteral("activate ") + session.SessionName());
    }
    bool TypeAheadWaiting(SessionAutomation&) const override { return typeAhead; }
    bool HostRecordPending(SessionAutomation&) const override { return recordPending; }
    void SetSelection(SessionAutomation&, const QRect& cells) override
    {
        // Cells are counted from 0 and written as row, column of the first corner and then of the
        // last: row 5, columns 75 to 80 reads "select 4,74 4,79".
        const QRect r = cells.normalized();
        log.append(QStringLiteral("select %1,%2 %3,%4")
                       .arg(r.top()).arg(r.left()).arg(r.bottom()).arg(r.right()));
    }
    void FrameCommand(int commandId, bool post) override
    {
        log.append(QStringLiteral("%1 %2").arg(post ? "post" : "send").arg(commandId));
    }
    void StartTls(SessionAutomation& session, int versionCode,
                  std::function<void(const QString&)> done) override
    {
        // Without `startTls` the callback is only kept, and the test ends the handshake itself by
        // calling `tlsDone`, with an empty text for success or with the reason of a failure.
        log.append(QStringLiteral("tls %1").arg(versionCode));
        if (startTls)
            startTls(session, versionCode, std::move(done));
        else
            tlsDone = std::move(done);
    }
    PrinterSettings Printer(SessionAutomation&) const override { return printer; }
    void SetPrinter(SessionAutomation&, const PrinterSettings& settings) override
    {
        printer = settings;
    }
    bool IsInstalledPrinter(const QString& name) const override
    {
        return printers.contains(name, Qt::CaseInsensitive);
    }
    bool PrinterBins(const QString&, std::vector<PaperBin>& list) const override
    {
        list = bins;
        return true;
    }

    int maxSessions = 4;
    std::map<int, SessionAutomation*> numbered;
    std::map<QString, QString> profiles;
    SessionAutomation* opened = nullptr;
    bool typeAhead = false;
    bool recordPending = false;
    std::function<void(const QString&)> tlsDone;
    // When set, TLS is started here (a real session's) instead of waiting in `tlsDone`.
    std::function<void(SessionAutomation&, int, std::function<void(const QString&)>)> startTls;
    PrinterSettings printer;
    QStringList printers;
    std::vector<PaperBin> bins;
    QStringList log;
};

class FakeScriptFrame : public ScriptFrame
{
public:
    void PostScriptEvent(std::uint32_t id, bool ended) override { events.emplace_back(id, ended); }
    bool SetScriptTimer(std::uint32_t timerId, std::uint32_t milliseconds) override
    {
        // A refused request leaves no mark in `timers` or `durations`.
        if (timersFail)
            return false;
        // `timers` holds an id once and loses it when the timer is killed, while `durations` keeps
        // each accepted request in order, so a test can still read the waits afterwards.
        timers.insert(timerId);
        durations.push_back(milliseconds);
        return true;
    }
    void KillScriptTimer(std::uint32_t timerId) override { timers.erase(timerId); }
    void ShowFrameStatus(const QString& text, StatusPace pace) override
    {
        status.append(text);
        paces.push_back(pace);
    }
    void ShowSessionStatus(SessionAutomation&, const QString& text, StatusPace pace) override
    {
        sessionStatus.append(text);
        paces.push_back(pace);
    }
    void TraceScriptLine(SessionAutomation*, const QString& text) override { trace.append(text); }
    int SessionNumber(const SessionAutomation&) const override { return 1; }
    QString ClipboardText(bool& hasView) const override
    {
        hasView = true;
        return clipboard;
    }
    bool ScriptEnhancementsDisabled() const override { return plainSyntax; }
    int VersionNumber() const override { return 700; }
    void AddRecentScript(const QString& path) override { recent.append(path); }
    QWidget* DialogParent() override { return nullptr; }
    void ShowHelp(std::uint32_t context) override { helpContexts.push_back(context); }
    Placement PlacementGeometry(SessionAutomation*) const override { return placement; }
    OutputFile SessionOutputFile(SessionAutomation&, int output) const override
    {
        // `output` is used as an index without a check and has to be 0, 1 or 2.
        return outputs[output];
    }
    void SetSessionOutputFile(SessionAutomation&, int output, const OutputFile& file) override
    {
        outputs[output] = file;
    }
    CTermoraPersistentData* SettingsStore() override { return settings; }
    ScriptSessionPort& Sessions() override { return sessions; }

    // Hands queued events to the host until none is left (at most `limit`).
    void Pump(ScriptHost& host, int limit = 10000)
    {
        // The limit stops a script that posts without end: with a limit of 2, two events are
        // handed over and the rest stay queued.
        while (!events.empty() && limit-- > 0) {
            // Copied and removed before the host is called, because the host's work may post
            // further events to this same queue.
            const auto [id, ended] = events.front();
            events.pop_front();
            host.OnScriptEvent(id, ended);
        }
    }

    std::deque<std::pair<std::uint32_t, bool>> events;
    std::set<std::uint32_t> timers;
    std::vector<std::uint32_t> durations;
    bool timersFail = false;
    bool plainSyntax = false;
    QStringList status;
    QStringList sessionStatus;
    // The pace of each status above, frame's and session's in the order they came.
    std::vector<StatusPace> paces;
    QStringList trace;
    QStringList recent;
    std::vector<std::uint32_t> helpContexts;
    QString clipboard;
    Placement placement;
    OutputFile outputs[3];
    CTermoraPersistentData* settings = nullptr;
    FakeScriptSessions sessions;
};

} // namespace scripttest
