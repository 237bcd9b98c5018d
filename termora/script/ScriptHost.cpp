/*
 * Owns the scripts and drives them from events and timers. Run creates a script and starts it;
 * later OnScriptEvent finds it by id and either steps or discards it, and OnTimer takes the same
 * path after matching a timer to its script. The chain holds scripts in order of creation, while
 * the session map holds only ids, which Find resolves anew at each lookup.
 */
#include "termora/script/ScriptHost.h"

#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptFrame.h"

#include <algorithm>

ScriptHost::ScriptHost(ScriptFrame& frame) : m_frame(frame)
{
}

ScriptHost::~ScriptHost()
{
    // The program closes: every script goes at once, newest first, without end processing.
    while (!m_chain.empty()) {
        // Out of the chain before it goes: its destructor may look scripts up.
        std::unique_ptr<CTermoraScript> script = std::move(m_chain.back());
        m_chain.pop_back();
        // With the map empty, a lookup by session from the destructor finds nothing.
        m_running.clear();
        script.reset();
    }
}

CTermoraScript& ScriptHost::Create(SessionAutomation* session, std::uint32_t parentId)
{
    // With 110 and 111 in the chain the next is 112, and still 112 if 110 has gone, so ids in the
    // chain stay distinct.
    const std::uint32_t timerId = m_chain.empty() ? kFirstTimerId : m_chain.back()->TimerId() + 1;
    int storeNumber;
    if (const CTermoraScript* parent = Find(parentId))
        storeNumber = parent->StoreNumber();
    else
        storeNumber = ++m_storeCounter;
    m_chain.push_back(std::make_unique<CTermoraScript>(*this, m_frame, m_nextId++, timerId,
                                                       storeNumber, session, parentId));
    // The reference stays valid when the vector grows, since only the owning pointers move.
    return *m_chain.back();
}

void ScriptHost::Discard(std::uint32_t id)
{
    const auto found = std::find_if(m_chain.begin(), m_chain.end(),
                                    [id](const auto& script) { return script->Id() == id; });
    if (found == m_chain.end())
        return;
    if ((*found)->InCall()) {
        (*found)->WantDelete();
        return;
    }
    // Out of the chain first: the destructor may run code that looks scripts up.
    std::unique_ptr<CTermoraScript> script = std::move(*found);
    m_chain.erase(found);
    // One script may be entered for several sessions, so the whole map is searched.
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (it->second == id)
            it = m_running.erase(it);
        else
            ++it;
    }
    script.reset();
}

bool ScriptHost::Run(SessionAutomation* session, const QString& arguments, bool addToRecent)
{
    CTermoraScript& script = Create(session, 0);
    const std::uint32_t id = script.Id();
    if (script.Start(arguments, addToRecent))
        return true;
    Discard(id);
    return false;
}

void ScriptHost::OnScriptEvent(std::uint32_t id, bool ended)
{
    CTermoraScript* script = Find(id);
    if (!script)
        return;
    if (ended) {
        Discard(id);
        return;
    }
    // A step event that arrives while the script is inside a call is dropped here, not queued.
    if (script->Ended() || script->InCall())
        return;
    script->Step();
}

bool ScriptHost::OnTimer(std::uint32_t timerId)
{
    for (const auto& script : m_chain) {
        if (script->TimerId() != timerId)
            continue;
        m_frame.KillScriptTimer(timerId);
        // Returning right after the step keeps the loop from using an iterator that a change of
        // the chain would invalidate.
        const std::uint32_t id = script->Id();
        OnScriptEvent(id, false);
        return true;
    }
    return false;
}

CTermoraScript* ScriptHost::Find(std::uint32_t id) const
{
    if (id == 0)
        return nullptr;
    for (const auto& script : m_chain)
        if (script->Id() == id)
            return script.get();
    return nullptr;
}

CTermoraScript* ScriptHost::RunningScript(const SessionAutomation* session) const
{
    const auto found = m_running.find(session);
    return found == m_running.end() ? nullptr : Find(found->second);
}

void ScriptHost::SetRunningScript(SessionAutomation* session, CTermoraScript* script)
{
    if (!session)
        return;
    if (script)
        m_running[session] = script->Id();
    else
        m_running.erase(session);
}

void ScriptHost::ForgetSession(const SessionAutomation* session)
{
    m_running.erase(session);
}

CTermoraScript* ScriptHost::CancelTarget(const SessionAutomation* session) const
{
    // An ended script still entered for the session gives null at once; the search below runs only
    // without a session or without a script found for it.
    if (session)
        if (CTermoraScript* script = RunningScript(session))
            return script->Ended() ? nullptr : script;
    for (auto it = m_chain.rbegin(); it != m_chain.rend(); ++it)
        if (!(*it)->Session() && !(*it)->Ended())
            return it->get();
    return nullptr;
}
