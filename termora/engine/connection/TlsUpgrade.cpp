/*
 * Secures a session's plain connection by checking its state, building a context through
 * PrepareTls while the profile briefly carries the requested version, and handing `done` on to
 * StartTls.
 */
#include "termora/engine/connection/TlsUpgrade.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

void TlsUpgrade::Start(CTermoraSession& session, int versionCode,
                       std::function<void(const QString& error)> done)
{
    if (session.State() != SocketStateConnected) {
        done(QStringLiteral("TLS: the session is not connected."));
        return;
    }
    if (session.TlsHandshakePending()) {
        done(QStringLiteral("TLS: a handshake is already running on this connection."));
        return;
    }
    // A connection that is already secured counts as success, whatever version was asked for.
    if (session.TlsSession()) {
        done(QString());
        return;
    }
    // The context is built with the version asked for as the highest it offers; the profile
    // keeps its own choice.
    CTermoraSessionProfile& profile = session.Profile();
    const std::uint32_t saved = profile.SSLOptions;
    // Just the protocol bits are replaced; the other security options still apply to this context.
    profile.SSLOptions = (saved & ~sslopt::ProtocolMask) | std::uint32_t(versionCode);
    const bool prepared = session.PrepareTls(TlsClientContext::VersionBound::Highest);
    // Restored before the result is looked at, so the failure path leaves the profile unchanged as
    // well.
    profile.SSLOptions = saved;
    if (!prepared) {
        done(QStringLiteral("TLS: the security context could not be built."));
        return;
    }
    session.StartTls(std::move(done));
}
