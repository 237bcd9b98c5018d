// Screen presentation: the status text (operator information area), the status row below the
// screen and the main frame's status-bar panes.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/presentation/PresentationState.h"

#include "termora/engine/personality/CharacterPersonality.h"
#include "termora/engine/personality/Personality3270.h"
#include "termora/engine/personality/Personality5250.h"

#include "common/DateHelpers.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessagePump.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/SessionView.h"
#include "termora/engine/StatusLineText.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"

#include <QDate>
#include <QTime>

#include <openssl/ssl.h>

namespace {

// Status-bar panes.
constexpr int kPaneSecure = 1;
constexpr int kPanePrint = 2;
constexpr int kPanePeer = 3;
constexpr int kPaneIndicator = 4;
constexpr int kPaneResponse = 5;
constexpr int kPaneCursor = 6;
constexpr int kPaneTerminal = 7;

} // namespace

// Rebuilds the whole status line from the session's present state and clears statusStale, so
// RefreshStatus has nothing to do until DrawStatusLine marks the line again. It draws nothing
// itself.
void CTermoraSession::BuildStatusText()
{
    StatusLineText::Inputs in;
    // A connection whose handshake still runs is not secured yet.
    in.secured = (TlsSession() != nullptr && !TlsHandshakePending()) || SshMode();
    const State3270E state = Get3270EState();
    in.tn3270e = state != State3270EOff;
    in.sscpLu = state == State3270ESscpLu;
    in.scrolledBack = m_look->scrollBack != 0;
    // The installed table is recognised by its HostData slot. The family must be kFamily5250 as
    // well, so another family running on the same table shows no message indicator.
    in.messageWaiting = m_personality.HostData == Personality5250::kTable.HostData
                        && m_currentFamily == kFamily5250 && m_tn5250.State().messageWaiting;
    // This must come before responseMilliseconds is read below: while the host is awaited,
    // GetInhibitText also updates the time waited so far.
    in.lockText = GetInhibitText();
    if (m_personality.StatusText)
        in.familyText = m_personality.StatusText(*this, m_cursorAddress);
    in.sessionNumber = m_sessionNumber;
    in.sessionName = m_name;
    in.insertMode = m_look->insertMode;
    // At least 1, because the address is divided by it. Row and column count from 0: address 170
    // on 80 columns is row 2, column 10.
    const int columns = std::max(m_columns, 1);
    in.cursorRow = m_cursorAddress / columns;
    in.cursorColumn = m_cursorAddress % columns;
    in.columns = m_columns;
    in.responseMilliseconds = m_parts->responseTimes.Last();
    in.clock = m_frame ? m_frame->ClockText() : QTime::currentTime().toString(u"HH:mm");
    in.luName = m_telnet.DeviceName();
    in.shortDate = FormatShortDate();
    in.year = QString::number(QDate::currentDate().year());
    m_look->statusLine = StatusLineText::Build(in);
    m_look->statusStale = false;
}

// Gives the keyboard lock as "X " and a reason, or an empty string when nothing is locked or the
// installed table is none of the three known ones. It is more than a getter: for the two waiting
// reasons it also advances the response time.
QString CTermoraSession::GetInhibitText()
{
    // A character session's host locks the keyboard with KAM: the SYSTEM lock.
    if (m_personality.HostData == CharacterPersonality::kTable.HostData)
        return m_vt.State().keyboardLocked ? QStringLiteral("X SYSTEM") : QString();
    // The record families: the lock reason with the AID it waits on (the 3270 current AID, the
    // 5250 AID sent last) and the last data-stream error.
    KeyboardLockReason reason = KeyboardLockReason::NotLocked;
    std::uint8_t aid = 0;
    int lastError = 0;
    if (m_personality.HostData == Personality3270::kTable.HostData) {
        const Tn3270State& state = m_tn3270.State();
        // A key refused without locking shows its reason until the next key.
        reason = state.lockReason != KeyboardLockReason::NotLocked ? state.lockReason
                                                                   : state.refusedReason;
        aid = state.currentAid;
        lastError = state.lastError;
    } else if (m_personality.HostData == Personality5250::kTable.HostData) {
        reason = m_tn5250.State().lockReason;
        aid = m_tn5250.State().sentAid;
    } else {
        return QString();
    }
    QString text;
    switch (reason) {
    case KeyboardLockReason::NotLocked:
        return QString();
    case KeyboardLockReason::WaitingForHost:
        // An AID that has a function name shows that name, so the user sees which key the host is
        // still working on; otherwise the plain SYSTEM lock is shown.
        text = CTermoraStatic::GetFunctionNameForAid(m_requestedFamily, aid);
        if (text.isEmpty())
            text = QStringLiteral("SYSTEM");
        break;
    case KeyboardLockReason::SystemLock:
        text = QStringLiteral("SYSTEM");
        break;
    case KeyboardLockReason::ProgramCheck:
        // The error is padded to three digits: 5 gives "X PROG005", while 1234 keeps its four
        // digits.
        text = QString::asprintf("PROG%.3d", lastError);
        break;
    case KeyboardLockReason::OperatorError:
        text = QStringLiteral("?+");
        break;
    case KeyboardLockReason::FunctionMissing:
        text = QStringLiteral("-f");
        break;
    case KeyboardLockReason::ProtectedCursor:
        text = QStringLiteral("<0>");
        break;
    case KeyboardLockReason::NoRoomToInsert:
        text = QStringLiteral("0>");
        break;
    case KeyboardLockReason::NumericField:
        text = QStringLiteral("NUM");
        break;
    }
    // While the host is awaited the status line shows the time waited so far.
    if (reason == KeyboardLockReason::WaitingForHost || reason == KeyboardLockReason::SystemLock)
        m_parts->responseTimes.Waiting(platform::tickCount());
    return QStringLiteral("X ") + text;
}

// Two ways to bring the row up to date: drawn at once inside a screen paint, or marked stale and
// left to RefreshStatus. A print pass takes the second way, so this method does not draw the row
// into the printout.
void CTermoraSession::DrawStatusLine()
{
    // Inside a screen paint (at most one a frame) the row is drawn now.
    if (m_look->renderer.InPass() && !m_look->renderer.IsPrinting()) {
        // Built before the test for a shown session, so that the stored line is current for a
        // hidden one too.
        BuildStatusText();
        if (!m_shown)
            return;
        if (m_profile->DisplayOptions & dispopt::StatusBar)
            UpdateStatusPanes();
        if (m_statusLineShown)
            m_look->renderer.DrawStatusRow(m_look->statusLine);
        return;
    }
    // The mark is set even if the pacer refuses: it stays until the line is rebuilt, so several
    // requests can be met by one later RefreshStatus.
    m_look->statusStale = true;
    if (m_shown && m_look->statusPacer->Request())
        RefreshStatus();
}

void CTermoraSession::RefreshStatus()
{
    m_look->statusPacer->Painted();
    // A hidden session returns with its stale mark still set, so the pending change is not lost.
    if (!m_look->statusStale || !m_shown)
        return;
    // The old text is kept because BuildStatusText overwrites it; the comparison below then spares
    // the view a repaint when nothing visible changed.
    const QString shown = m_look->statusLine;
    BuildStatusText();
    // The panes are updated even if the line stays the same, since they also show things taken
    // from elsewhere, such as the peer address and the print count.
    if (m_profile->DisplayOptions & dispopt::StatusBar)
        UpdateStatusPanes();
    if (m_look->statusLine != shown)
        InvalidateStatusLine();
}

void CTermoraSession::InvalidateStatusLine()
{
    if (!m_shown || !m_view || !m_statusLineShown)
        return;
    const QPoint origin = m_view->ScreenOrigin();
    // The row starts one pixel below the last text row: 24 rows of 16 pixels with the origin at 0
    // give a top of 385. The origin is subtracted to turn screen positions into view positions.
    m_view->InvalidateRect(QRect(-origin.x(), m_rows * m_look->cellHeight + 1 - origin.y(),
                                 m_columns * m_look->cellWidth, m_look->cellHeight));
}

void CTermoraSession::UpdateStatusPanes()
{
    if (!m_frame)
        return;
    // Three panes are cut from the finished line by position, counted from 0: 8 to 18 here, then
    // 56 to 64 and 49 to 54. The line must therefore be built first, and these numbers must follow
    // any change to the layout made by StatusLineText::Build.
    QString indicator = m_look->statusLine.mid(8, 11).trimmed();
    // A lock text takes precedence; insert mode shows in this pane only when that part of the line
    // is blank.
    if (indicator.isEmpty() && m_look->insertMode)
        indicator = QStringLiteral("INS");
    m_frame->SetStatusPaneText(kPaneIndicator, indicator);
    m_frame->SetStatusPaneText(kPaneResponse, m_look->statusLine.mid(56, 9));
    m_frame->SetStatusPaneText(kPaneCursor, m_look->statusLine.mid(49, 6).trimmed());

    // The first match wins: the NVT and SSCP-LU states hide the device name, and the terminal type
    // is shown only when there is no device name.
    const State3270E state = Get3270EState();
    QString terminal;
    if (state == State3270ENvt || m_currentFamily == kFamilyNvt)
        terminal = QStringLiteral("NVT");
    else if (state == State3270ESscpLu)
        terminal = QStringLiteral("SSCP-LU");
    else if (!m_telnet.DeviceName().isEmpty())
        terminal = m_telnet.DeviceName();
    else
        terminal = m_telnet.TerminalType();
    m_frame->SetStatusPaneText(kPaneTerminal, terminal);
    m_frame->SizeStatusPane(kPaneTerminal, terminal);

    m_frame->SetStatusPaneText(kPanePeer, m_peerAddress);
    m_frame->SizeStatusPane(kPanePeer, m_peerAddress);

    // The icon carries the cipher name as its text. While a TLS handshake is pending this branch
    // is passed over, so no cipher is shown before one has been agreed.
    if (SSL* tls = TlsSession(); tls && !TlsHandshakePending())
        m_frame->SetStatusIcon(kPaneSecure, SessionFrame::StatusIcon::Secure,
                               QString::fromLatin1(SSL_get_cipher_name(tls)));
    else if (SshMode())
        m_frame->SetStatusIcon(kPaneSecure, SessionFrame::StatusIcon::Secure, QString());
    else
        m_frame->SetStatusIcon(kPaneSecure, SessionFrame::StatusIcon::None, QString());

    const int waiting = m_frame->ScreensWaitingToPrint();
    if (waiting > 0) {
        const QString count = QString::number(waiting);
        m_frame->SetStatusIcon(
            kPanePrint, SessionFrame::StatusIcon::Print,
            FormatString(LoadResourceString(sessiontext::ScreensWaitingToPrint), waiting));
        m_frame->SetStatusPaneText(kPanePrint, count);
        m_frame->SizeStatusPane(kPanePrint, count);
    } else {
        // Icon and text are both cleared, or the last count would stay in the pane after the queue
        // has emptied.
        m_frame->SetStatusIcon(kPanePrint, SessionFrame::StatusIcon::None, QString());
        m_frame->SetStatusPaneText(kPanePrint, QString());
    }
}
