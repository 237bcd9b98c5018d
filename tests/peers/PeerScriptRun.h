#pragma once
// A script run against a real session for the peer tests: the script file is written into a
// folder of its own, run through a script host with the recording frame of the script tests (its
// script timers real ones, which fire on the event loop after their time), and its steps are
// taken between the session's events until it ends (its end is kept, so that its variables can
// still be read).

#include "platform/MessagePump.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptStrings.h"
#include "termora/script/tests/FakeScriptFrame.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace peertest {

// The recording frame whose script timers fire on the event loop.
class TimedScriptFrame : public scripttest::FakeScriptFrame
{
public:
    bool SetScriptTimer(std::uint32_t timerId, std::uint32_t milliseconds) override
    {
        if (!FakeScriptFrame::SetScriptTimer(timerId, milliseconds))
            return false;
        std::unique_ptr<QTimer>& timer = m_timers[timerId];
        if (!timer) {
            timer = std::make_unique<QTimer>();
            timer->setSingleShot(true);
            QObject::connect(timer.get(), &QTimer::timeout, [this, timerId] {
                timers.erase(timerId);
                if (host)
                    host->OnTimer(timerId);
            });
        }
        timer->start(int(milliseconds));
        return true;
    }
    void KillScriptTimer(std::uint32_t timerId) override
    {
        FakeScriptFrame::KillScriptTimer(timerId);
        if (const auto found = m_timers.find(timerId); found != m_timers.end())
            found->second->stop();
    }

    ScriptHost* host = nullptr;

private:
    std::map<std::uint32_t, std::unique_ptr<QTimer>> m_timers;
};

class PeerScriptRun
{
public:
    PeerScriptRun()
    {
        platform::StringTable::install(kScriptStrings, kScriptStringCount);
        frame.host = &host;
    }

    // Writes the script file; its path.
    QString Write(const char* text)
    {
        const QString path = m_folder.filePath(QStringLiteral("logon.scr"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        return path;
    }

    // Runs the file on the session until the script ends, `failed` holds or the time is up;
    // false when it did not end.
    bool Run(SessionAutomation& session, const QString& path, int waitMs,
             const std::function<bool()>& failed)
    {
        if (!host.Run(&session, path, false))
            return false;
        bool ended = false;
        const auto step = [&] {
            while (!frame.events.empty()) {
                const auto [id, end] = frame.events.front();
                frame.events.pop_front();
                if (end)
                    ended = true;
                else
                    host.OnScriptEvent(id, false);
            }
            return ended || failed();
        };
        return platform::pumpUntil(step, waitMs) && ended;
    }

    // A variable of the (first) script, "<unset>" when it has none.
    QString Value(const QString& name) const
    {
        const CTermoraScript* script = host.Find(1);
        if (!script)
            return QStringLiteral("<gone>");
        const auto found = script->Variables().find(name);
        return found == script->Variables().end() ? QStringLiteral("<unset>") : found->second;
    }

    TimedScriptFrame frame;
    ScriptHost host {frame};

private:
    QTemporaryDir m_folder;
};

} // namespace peertest
