#pragma once
// FakeScriptFrame: the main window as scripts see it, for tests. Posted events wait in a queue
// that Pump hands to the host; timers fire when a test calls Fire; status texts, trace lines and
// the recent list are recorded.

#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptHost.h"

#include <QStringList>
#include <deque>
#include <set>
#include <utility>

namespace scripttest {

class FakeScriptFrame : public ScriptFrame
{
public:
    void PostScriptEvent(std::uint32_t id, bool ended) override { events.emplace_back(id, ended); }
    bool SetScriptTimer(std::uint32_t timerId, std::uint32_t) override
    {
        if (timersFail)
            return false;
        timers.insert(timerId);
        return true;
    }
    void KillScriptTimer(std::uint32_t timerId) override { timers.erase(timerId); }
    void ShowFrameStatus(const QString& text) override { status.append(text); }
    void ShowSessionStatus(SessionAutomation&, const QString& text) override
    {
        sessionStatus.append(text);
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
    Placement PlacementGeometry(SessionAutomation*) const override { return placement; }
    OutputFile SessionOutputFile(SessionAutomation&, int output) const override
    {
        return outputs[output];
    }
    void SetSessionOutputFile(SessionAutomation&, int output, const OutputFile& file) override
    {
        outputs[output] = file;
    }
    CTermoraPersistentData* SettingsStore() override { return settings; }

    // Hands queued events to the host until none is left (at most `limit`).
    void Pump(ScriptHost& host, int limit = 10000)
    {
        while (!events.empty() && limit-- > 0) {
            const auto [id, ended] = events.front();
            events.pop_front();
            host.OnScriptEvent(id, ended);
        }
    }

    std::deque<std::pair<std::uint32_t, bool>> events;
    std::set<std::uint32_t> timers;
    bool timersFail = false;
    bool plainSyntax = false;
    QStringList status;
    QStringList sessionStatus;
    QStringList trace;
    QStringList recent;
    QString clipboard;
    Placement placement;
    OutputFile outputs[3];
    CTermoraPersistentData* settings = nullptr;
};

} // namespace scripttest
