#pragma once
// A script run against a real session for the peer tests: the script file is written into a
// folder of its own, run through a script host with the recording frame of the script tests, and
// its steps are taken between the session's events until it ends (its end is kept, so that its
// variables can still be read).

#include "platform/MessagePump.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptStrings.h"
#include "termora/script/tests/FakeScriptFrame.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace peertest {

class PeerScriptRun
{
public:
    PeerScriptRun() { platform::StringTable::install(kScriptStrings, kScriptStringCount); }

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

    scripttest::FakeScriptFrame frame;
    ScriptHost host {frame};

private:
    QTemporaryDir m_folder;
};

} // namespace peertest
