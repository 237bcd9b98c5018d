// Screen presentation: the status text (operator information area), the status row below the
// screen and the main frame's status-bar panes.

#include "termora/engine/presentation/ScreenPresentation.h"

#include "common/DateHelpers.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/engine/StatusLineText.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"

#include <QDate>
#include <QTime>

#include <algorithm>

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

// Collects the inputs from the port, the frame and the clock and has StatusLineText::Build lay
// them out. Building is more than reading: GetInhibitText calls HostAwaited while the host is
// awaited.
void ScreenPresentation::BuildStatusText()
{
    const PresentationPort::StatusFacts facts = m_port.Status();
    StatusLineText::Inputs in;
    in.secured = facts.tls || facts.ssh;
    in.tn3270e = facts.tn3270e;
    in.sscpLu = facts.sscpLu;
    in.scrolledBack = m_scrollBack != 0;
    in.messageWaiting = facts.messageWaiting;
    in.lockText = GetInhibitText();
    in.familyText = facts.familyText;
    in.sessionNumber = facts.sessionNumber;
    in.sessionName = facts.sessionName;
    in.insertMode = m_insertMode;
    const int cursor = m_port.Cursor();
    const int columns = std::max(m_port.ScreenColumns(), 1);
    in.cursorRow = cursor / columns;
    in.cursorColumn = cursor % columns;
    in.columns = m_port.ScreenColumns();
    in.responseMilliseconds = facts.responseMilliseconds;
    const SessionFrame* frame = m_port.Frame();
    in.clock = frame ? frame->ClockText() : QTime::currentTime().toString(u"HH:mm");
    in.luName = facts.luName;
    in.shortDate = FormatShortDate();
    in.year = QString::number(QDate::currentDate().year());
    m_statusLine = StatusLineText::Build(in);
    m_statusStale = false;
}

const QString& ScreenPresentation::StatusLine()
{
    // A reader sees what the status shows now, though the screen has not shown it yet.
    if (m_statusStale)
        BuildStatusText();
    return m_statusLine;
}

// Gives the keyboard-lock text, or an empty string when there is no lock to show.
QString ScreenPresentation::GetInhibitText()
{
    using Kind = PresentationPort::LockFacts::Kind;
    const PresentationPort::LockFacts lock = m_port.KeyboardLock();
    // A character session's host locks the keyboard with KAM: the SYSTEM lock.
    if (lock.kind == Kind::Character)
        return lock.characterLocked ? QStringLiteral("X SYSTEM") : QString();
    if (lock.kind != Kind::Record)
        return QString();
    // The record families: the lock reason with the AID it waits on and the last data-stream
    // error.
    QString text;
    switch (lock.reason) {
    case KeyboardLockReason::NotLocked:
        return QString();
    case KeyboardLockReason::WaitingForHost:
        // Without a name for the AID the text falls back to SYSTEM, so that the line does not show
        // a bare X.
        text = CTermoraStatic::GetFunctionNameForAid(lock.family, lock.aid);
        if (text.isEmpty())
            text = QStringLiteral("SYSTEM");
        break;
    case KeyboardLockReason::SystemLock:
        text = QStringLiteral("SYSTEM");
        break;
    case KeyboardLockReason::ProgramCheck:
        // At least three digits: error 5 becomes PROG005, 1234 stays PROG1234.
        text = QString::asprintf("PROG%.3d", lock.lastError);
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
    if (lock.reason == KeyboardLockReason::WaitingForHost
        || lock.reason == KeyboardLockReason::SystemLock)
        m_port.HostAwaited();
    return QStringLiteral("X ") + text;
}

// Two ways lead to the screen. Within a paint that is not printing, the text is built and drawn at
// once; at other times the status is only marked stale, and the pacer's Request decides whether
// RefreshStatus runs now.
void ScreenPresentation::DrawStatusLine()
{
    // Inside a screen paint (at most one a frame) the row is drawn now.
    if (m_renderer.InPass() && !m_renderer.IsPrinting()) {
        BuildStatusText();
        if (!m_port.Shown())
            return;
        if (DisplayOptions() & dispopt::StatusBar)
            UpdateStatusPanes();
        if (m_statusRowShown)
            m_renderer.DrawStatusRow(m_statusLine);
        return;
    }
    // Set even when the session is not shown, so that StatusLine() rebuilds the text for its next
    // reader.
    m_statusStale = true;
    if (m_port.Shown() && m_statusPacer.Request())
        RefreshStatus();
}

void ScreenPresentation::RefreshStatus()
{
    // The pacer is told first, so it hears of this turn even when nothing is left to refresh.
    m_statusPacer.Painted();
    if (!m_statusStale || !m_port.Shown())
        return;
    // Kept because BuildStatusText overwrites m_statusLine; the comparison below then spares the
    // row a repaint when the text came out the same.
    const QString shown = m_statusLine;
    BuildStatusText();
    if (DisplayOptions() & dispopt::StatusBar)
        UpdateStatusPanes();
    if (m_statusLine != shown)
        InvalidateStatusLine();
}

void ScreenPresentation::InvalidateStatusLine()
{
    SessionView* view = m_port.View();
    if (!m_port.Shown() || !view || !m_statusRowShown)
        return;
    // View points are screen points less the origin, the reverse of PointToCell, so the origin is
    // subtracted here.
    const QPoint origin = view->ScreenOrigin();
    view->InvalidateRect(QRect(-origin.x(), m_port.ScreenRows() * m_cellHeight + 1 - origin.y(),
                               m_port.ScreenColumns() * m_cellWidth, m_cellHeight));
}

// Fills the frame's panes by cutting fixed columns out of m_statusLine, so BuildStatusText must
// have run first, as both callers see to. A change to the line's layout must be carried over to
// these offsets.
void ScreenPresentation::UpdateStatusPanes()
{
    SessionFrame* frame = m_port.Frame();
    if (!frame)
        return;
    // Counting from 0, columns 8 to 18 hold the indicator, 49 to 54 the cursor and 56 to 64 the
    // response time. INS stands in only when the indicator is blank, so other indicator text goes
    // first.
    QString indicator = m_statusLine.mid(8, 11).trimmed();
    if (indicator.isEmpty() && m_insertMode)
        indicator = QStringLiteral("INS");
    frame->SetStatusPaneText(kPaneIndicator, indicator);
    frame->SetStatusPaneText(kPaneResponse, m_statusLine.mid(56, 9));
    frame->SetStatusPaneText(kPaneCursor, m_statusLine.mid(49, 6).trimmed());

    const PresentationPort::StatusFacts facts = m_port.Status();
    QString terminal;
    // The order matters: NVT and SSCP-LU hide an LU name that may also be present, and the
    // terminal type appears only when there is no such name.
    if (facts.nvt)
        terminal = QStringLiteral("NVT");
    else if (facts.sscpLu)
        terminal = QStringLiteral("SSCP-LU");
    else if (!facts.luName.isEmpty())
        terminal = facts.luName;
    else
        terminal = facts.terminalType;
    frame->SetStatusPaneText(kPaneTerminal, terminal);
    frame->SizeStatusPane(kPaneTerminal, terminal);

    frame->SetStatusPaneText(kPanePeer, facts.peerAddress);
    frame->SizeStatusPane(kPanePeer, facts.peerAddress);

    // TLS goes before SSH and hands over the cipher name; SSH shows the same icon without one.
    if (facts.tls)
        frame->SetStatusIcon(kPaneSecure, SessionFrame::StatusIcon::Secure, facts.cipher);
    else if (facts.ssh)
        frame->SetStatusIcon(kPaneSecure, SessionFrame::StatusIcon::Secure, QString());
    else
        frame->SetStatusIcon(kPaneSecure, SessionFrame::StatusIcon::None, QString());

    const int waiting = frame->ScreensWaitingToPrint();
    if (waiting > 0) {
        const QString count = QString::number(waiting);
        frame->SetStatusIcon(
            kPanePrint, SessionFrame::StatusIcon::Print,
            FormatString(LoadResourceString(sessiontext::ScreensWaitingToPrint), waiting));
        frame->SetStatusPaneText(kPanePrint, count);
        frame->SizeStatusPane(kPanePrint, count);
    } else {
        // Both the icon and the text are cleared, otherwise the last count would stay in the pane.
        frame->SetStatusIcon(kPanePrint, SessionFrame::StatusIcon::None, QString());
        frame->SetStatusPaneText(kPanePrint, QString());
    }
}
