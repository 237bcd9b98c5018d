/*
 * Serves telnetd on loopback through socat and reads a session's screen for the tests that talk to
 * it. missing() gives the reason when a needed program is absent, and start() learns the port from
 * socat's own messages.
 */
#include "tests/peers/TelnetDaemon.h"

#include "tests/peers/PeerNetwork.h"
#include "termora/engine/CTermoraSession.h"

QString TelnetDaemon::missing()
{
    if (PeerProcess::find(QStringLiteral("socat")).isEmpty())
        return QStringLiteral("socat (package socat) is not installed");
    if (PeerProcess::find(QStringLiteral("telnetd")).isEmpty())
        return QStringLiteral("telnetd (package inetutils-telnetd) is not installed");
    return QString();
}

bool TelnetDaemon::start(const QString& program)
{
    const QString socat = PeerProcess::find(QStringLiteral("socat"));
    const QString telnetd = PeerProcess::find(QStringLiteral("telnetd"));
    if (socat.isEmpty() || telnetd.isEmpty())
        return false;
    // socat listens on a port the system picks and says which (-d -d: its notices); telnetd
    // -h: no host banner; -E: the program instead of a login.
    m_port = m_process.start(socat, {QStringLiteral("-d"), QStringLiteral("-d"),
                                     QStringLiteral("TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork"),
                                     QStringLiteral("EXEC:%1 -h -E %2,nofork").arg(telnetd, program)})
                 ? peers::waitReportedPort(m_process,
                                           QRegularExpression(QStringLiteral(
                                               "listening on AF=2 127\\.0\\.0\\.1:(\\d+)")))
                 : 0;
    return m_port != 0;
}

QStringList TelnetDaemon::screen(const CTermoraSession& session)
{
    QStringList rows;
    for (int row = 0; row < session.Rows(); ++row) {
        QString text = session.ScreenRowText(row);
        // Only trailing blanks go. A blank row stays in the list as an empty string, so an index
        // remains the screen's row number.
        while (text.endsWith(u' '))
            text.chop(1);
        rows.append(text);
    }
    return rows;
}

bool TelnetDaemon::promptShown(const CTermoraSession& session)
{
    // The cursor address counts cells from the top left: at 80 columns, 165 is row 2, column 5.
    const int row = session.CursorAddress() / session.Columns();
    const int column = session.CursorAddress() % session.Columns();
    // Only text before the cursor counts, so an older prompt further up does not match. The row is
    // read untrimmed because the prompt's closing space is part of the test.
    const QString left = session.ScreenRowText(row).left(column);
    return left.endsWith(QStringLiteral("# ")) || left.endsWith(QStringLiteral("$ "));
}
