/*
 * Matches a control file's host line against the peer's known names first, and does the slower
 * forward lookup only when they fail.
 */
#include "spoolex/LpdPeerHost.h"

#include "spoolex/LpdNames.h"

LpdPeerHost::LpdPeerHost(const QString& address, bool thisMachine)
    : m_address(address), m_names(lpd::PeerHostNames(address, thisMachine))
{
}

bool LpdPeerHost::IsNamedBy(const QString& hostLine) const
{
    if (lpd::HostLineMatches(hostLine, m_names))
        return true;
    const auto known = m_forward.find(hostLine);
    if (known != m_forward.end())
        return known->second;
    const bool resolves = lpd::NameResolvesTo(hostLine, m_address);
    // A failed lookup is remembered too.
    m_forward.emplace(hostLine, resolves);
    return resolves;
}
