// The session's side of its presentation: what ScreenPresentation asks of the session.

#include "termora/engine/presentation/SessionPresentationPort.h"

#include "platform/MessagePump.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/ports/SessionObserver.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/personality/CharacterPersonality.h"
#include "termora/engine/personality/Personality3270.h"
#include "termora/engine/personality/Personality5250.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CommandIds.h"

#include <openssl/ssl.h>

int SessionPresentationPort::ScreenRows() const
{
    return m_session.m_rows;
}

int SessionPresentationPort::ScreenColumns() const
{
    return m_session.m_columns;
}

int SessionPresentationPort::ScreenCellCount() const
{
    return m_session.m_cellCount;
}

// Hands out the session's own vector, so what a caller writes or resizes, as ScreenUndo does,
// changes the session directly.
std::vector<ScreenCell>& SessionPresentationPort::CellBuffer()
{
    return m_session.m_cells;
}

int SessionPresentationPort::Cursor() const
{
    return m_session.m_cursorAddress;
}

// Stores the address unchecked and redraws nothing; SetCursorAddress and ScreenUndo bring it into
// range before they call.
void SessionPresentationPort::StoreCursor(int address)
{
    m_session.m_cursorAddress = address;
}

bool SessionPresentationPort::CellsChanged() const
{
    return m_session.m_screenChanged;
}

void SessionPresentationPort::SetCellsChanged(bool changed)
{
    m_session.m_screenChanged = changed;
    // m_screenChanges counts the calls that set the flag and is not turned back when the flag is
    // cleared: set, set, clear leaves it 2 higher.
    if (changed)
        ++m_session.m_screenChanges;
}

QRect SessionPresentationPort::SelectionCells() const
{
    return m_session.m_selectionModel.Cells();
}

void SessionPresentationPort::SelectionScrolled(int lines)
{
    m_session.m_selectionModel.Scrolled(lines);
}

int SessionPresentationPort::SessionAnsiCodePage() const
{
    return m_session.m_ansiCodePage;
}

void SessionPresentationPort::SetSessionAnsiCodePage(int codePage)
{
    m_session.m_ansiCodePage = codePage;
}

CTermoraSessionProfile& SessionPresentationPort::SessionProfile()
{
    return *m_session.m_profile;
}

void SessionPresentationPort::SaveProfile()
{
    CTermoraSessionProfile& p = *m_session.m_profile;
    p.WriteFile(m_session.m_store, p.GetFileName());
}

ProfileFont SessionPresentationPort::DefaultScreenFont(int& points) const
{
    return m_session.m_store.DefaultScreenFont(points);
}

const CTermoraColorScheme* SessionPresentationPort::ColourScheme() const
{
    return m_session.m_colorScheme.get();
}

SessionView* SessionPresentationPort::View() const
{
    return m_session.m_view;
}

SessionFrame* SessionPresentationPort::Frame() const
{
    return m_session.m_frame;
}

bool SessionPresentationPort::Shown() const
{
    return m_session.m_shown;
}

void SessionPresentationPort::BringToFront(bool scrolledBack)
{
    if (m_session.m_frame)
        m_session.m_frame->BringSessionToFront(&m_session, scrolledBack);
}

void SessionPresentationPort::FlagUnseenUpdate()
{
    if (!m_session.m_frame)
        return;
    m_session.m_frame->HighlightSessionTab(&m_session);
    // Button ids run on from SessionWindowBase by session number, so session 3 is marked at
    // SessionWindowBase + 3.
    m_session.m_frame->MarkToolbarButton(menuid::SessionWindowBase
                                         + m_session.m_sessionNumber);
}

QString SessionPresentationPort::CurrentStatusMessage() const
{
    return m_session.m_statusText;
}

QString SessionPresentationPort::DefaultStatusMessage() const
{
    return m_session.m_defaultStatus;
}

void SessionPresentationPort::NotifyLocalUpdate()
{
    m_session.NotifyScreenUpdated(SessionObserver::kPsUpdated, false);
}

void SessionPresentationPort::NotifyCursorMoved()
{
    m_session.NotifyCursorMoved();
}

void SessionPresentationPort::PaintCells(ScreenRenderer& renderer)
{
    // The personality's entry is optional; a family without Paint draws nothing here.
    if (m_session.m_personality.Paint)
        m_session.m_personality.Paint(m_session, renderer);
}

bool SessionPresentationPort::DoubleWidthCell(int address)
{
    const TerminalPersonality& table = m_session.m_personality;
    // A missing entry means ordinary width, so GetCursorRect uses factor 1.
    return table.IsDoubleWidth && table.IsDoubleWidth(m_session, address);
}

bool SessionPresentationPort::DoubleHeightCell(int address)
{
    const TerminalPersonality& table = m_session.m_personality;
    return table.IsDoubleHeight && table.IsDoubleHeight(m_session, address);
}

// 0 leaves the caret on a single cell and is also the answer without an entry; for 1 GetCursorRect
// widens the caret to the right, for 2 to the left.
int SessionPresentationPort::DoubleByteCellKind(int address)
{
    const TerminalPersonality& table = m_session.m_personality;
    return table.DbcsCellKind ? table.DbcsCellKind(m_session, address) : 0;
}

// The family is recognised by its Paint entry being the character table's. For the others this is
// false whatever m_vt holds, so UpdateCursor goes on to place their caret.
bool SessionPresentationPort::HostHidCursor() const
{
    return m_session.m_personality.Paint == CharacterPersonality::kTable.Paint
           && !m_session.m_vt.State().cursorVisible;
}

PresentationPort::StatusFacts SessionPresentationPort::Status()
{
    CTermoraSession& s = m_session;
    StatusFacts facts;
    // A connection whose handshake still runs is not secured yet.
    SSL* tls = s.TlsSession();
    facts.tls = tls != nullptr && !s.TlsHandshakePending();
    // The cipher name is read only once the handshake is over; until then the field is left as it
    // was created.
    if (facts.tls)
        facts.cipher = QString::fromLatin1(SSL_get_cipher_name(tls));
    facts.ssh = s.SshMode();
    const State3270E state = s.Get3270EState();
    // Any state other than State3270EOff counts as TN3270E, so the flag is also set together with
    // sscpLu or, in State3270ENvt, with nvt.
    facts.tn3270e = state != State3270EOff;
    facts.sscpLu = state == State3270ESscpLu;
    // NVT can come from the TN3270E state or from the current family; either is enough.
    facts.nvt = state == State3270ENvt || s.m_currentFamily == kFamilyNvt;
    // All three conditions are needed: the session holds m_tn5250 whatever its family, so the flag
    // counts only while both the 5250 personality and the 5250 family are in use.
    facts.messageWaiting = s.m_personality.HostData == Personality5250::kTable.HostData
                           && s.m_currentFamily == kFamily5250
                           && s.m_tn5250.State().messageWaiting;
    if (s.m_personality.StatusText)
        facts.familyText = s.m_personality.StatusText(s, s.m_cursorAddress);
    facts.sessionNumber = s.m_sessionNumber;
    facts.sessionName = s.m_name;
    facts.responseMilliseconds = s.ResponseTimes().Last();
    facts.luName = s.m_telnet.DeviceName();
    facts.terminalType = s.m_telnet.TerminalType();
    facts.peerAddress = s.m_peerAddress;
    return facts;
}

// Tells the family by comparing HostData with each personality's table and reads the lock from the
// matching state. When no table matches, kind keeps its default.
PresentationPort::LockFacts SessionPresentationPort::KeyboardLock() const
{
    const CTermoraSession& s = m_session;
    LockFacts lock;
    lock.family = s.m_requestedFamily;
    if (s.m_personality.HostData == CharacterPersonality::kTable.HostData) {
        lock.kind = LockFacts::Kind::Character;
        lock.characterLocked = s.m_vt.State().keyboardLocked;
    } else if (s.m_personality.HostData == Personality3270::kTable.HostData) {
        const Tn3270State& state = s.m_tn3270.State();
        lock.kind = LockFacts::Kind::Record;
        // A key refused without locking shows its reason until the next key.
        lock.reason = state.lockReason != KeyboardLockReason::NotLocked ? state.lockReason
                                                                        : state.refusedReason;
        lock.aid = state.currentAid;
        lock.lastError = state.lastError;
    } else if (s.m_personality.HostData == Personality5250::kTable.HostData) {
        // The 5250 branch fills in no last error, so lastError keeps its default.
        lock.kind = LockFacts::Kind::Record;
        lock.reason = s.m_tn5250.State().lockReason;
        lock.aid = s.m_tn5250.State().sentAid;
    }
    return lock;
}

// Passes the current tick count to the response times. GetInhibitText calls this at each status
// build while the reason is WaitingForHost or SystemLock; Status() takes its milliseconds from the
// same object.
void SessionPresentationPort::HostAwaited()
{
    m_session.ResponseTimes().Waiting(platform::tickCount());
}
