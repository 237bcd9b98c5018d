// The session as its automation clients see it (SessionAutomation), its notices to them
// (SessionObserver).
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/collaborators/SessionCollaborators.h"

#include "common/CTermoraCodePage.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/hllapi/HllRequestArea.h"
#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/ports/SessionObserver.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CommandIds.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

// Answers automation clients from the session's profile, its screen size and the slots of
// m_personality, and passes screen and cursor notices to the registered observers. Slots may be
// empty, so each request tests its slot first and gives a fallback result when there is none.
// Transfer requests go to the fileTransfer collaborator after their gaps have been filled from the
// profile. Notices run over a copy of m_observers, which AddObserver and RemoveObserver maintain.
QChar CTermoraSession::HllShortName() const
{
    return m_profile->ShortName;
}

QString CTermoraSession::HllLongName() const
{
    return m_profile->LongName;
}

int CTermoraSession::ConfiguredRows() const
{
    return m_profile->Rows;
}

int CTermoraSession::ConfiguredColumns() const
{
    return m_profile->Columns;
}

QString CTermoraSession::ScreenText(screentext::Flags flags) const
{
    if (!m_personality.GetText)
        return QString();
    // The area spans the whole screen, and the slot hands its result back in area.text.
    ScreenTextArea area;
    area.width = m_columns;
    area.height = m_rows;
    area.flags = int(flags);
    // The text slots read the screen only; they are not const because the table is shared.
    m_personality.GetText(const_cast<CTermoraSession&>(*this), area);
    return area.text;
}

// True means only that the personality has the slot. Address and count go on as given, so their
// range is a matter for the caller and the slot.
bool CTermoraSession::ScreenTextAt(int address, int count, QString& text, screentext::Flags flags)
{
    if (!m_personality.GetTextAt)
        return false;
    m_personality.GetTextAt(*this, address, count, text, nullptr, int(flags));
    return true;
}

bool CTermoraSession::IsFieldAttribute(int address) const
{
    return m_personality.IsFieldAttribute
        && m_personality.IsFieldAttribute(const_cast<CTermoraSession&>(*this), address) != 0;
}

// -1 stands for a personality without field functions; any other result is the slot's own.
int CTermoraSession::FieldFunction(int function, HllRequestArea& request)
{
    if (!m_personality.HllapiFunction)
        return -1;
    return m_personality.HllapiFunction(*this, function, &request);
}

bool CTermoraSession::SetCursor(int address)
{
    return m_personality.SetCursor && m_personality.SetCursor(*this, address, 1) != 0;
}

KeyboardStatus CTermoraSession::Keyboard() const
{
    return m_personality.KeyboardState ? m_personality.KeyboardState(*this) : KeyboardStatus {};
}

// Without a slot nothing is reset, and the answer is whether the keyboard is already unlocked.
bool CTermoraSession::ResetKeyboard()
{
    if (m_personality.ResetKeyboard)
        return m_personality.ResetKeyboard(*this);
    return !KeyboardLocked();
}

void CTermoraSession::KeyAlert()
{
    Alert(platform::MB_ICONEXCLAMATION);
}

// The state is a snapshot by value: a client that follows a transfer has to ask again.
SessionAutomation::TransferState CTermoraSession::Transfer() const
{
    const IndFileTransfer& transfer = m_collaborators->fileTransfer;
    TransferState state;
    state.active = transfer.Active();
    state.progress = transfer.BytesDone();
    // A negative size becomes 0 before the cast to unsigned; -1 would otherwise show as
    // 4294967295.
    state.expected = std::uint32_t(std::max<std::int64_t>(transfer.PcFileSize(), 0));
    state.download = transfer.Downloading();
    state.message = transfer.LastMessage();
    state.error = transfer.LastError();
    return state;
}

// A running transfer is reported as Busy before the slot is looked at. The caller's request stays
// untouched, since the defaults go into a copy.
transfer::StartResult CTermoraSession::StartTransfer(const TransferRequest& given)
{
    IndFileTransfer& transfer = m_collaborators->fileTransfer;
    if (transfer.Active())
        return transfer::StartResult::Busy;
    if (!m_personality.FileTransfer)
        return transfer::StartResult::NotAvailable;
    const CTermoraSessionProfile& p = *m_profile;
    TransferRequest request = given;
    if (request.hostSettingsFromProfile) {
        // Profile values outside the enumeration are moved to its nearest end: a host system of 7
        // becomes 2 and -1 becomes 0. Record length and block size are taken as they stand.
        request.hostSystem = transfer::HostSystem(std::clamp(p.FileTransferHostSystem, 0, 2));
        request.recordFormat = transfer::RecordFormat(std::clamp(p.FileTransferRecordFormat, 0, 3));
        request.lrecl = p.FileTransferLrecl;
        request.blksize = p.FileTransferBlksize;
    }
    // The request's own program comes first, then the profile's, then IND$FILE. The buffer size
    // follows the same order: 0 in the request and 0 in the profile give 8192.
    if (request.program.isEmpty())
        request.program = p.FileTransferProgram.isEmpty() ? QStringLiteral("IND$FILE")
                                                          : p.FileTransferProgram;
    if (request.bufferSize <= 0)
        request.bufferSize = p.FileTransferBufferSize > 0 ? p.FileTransferBufferSize : 8192;
    const QString file =
        request.codePageFile.isEmpty() ? p.GetFileTransferCodePage(m_store) : request.codePageFile;
    // With no file named by request or profile the code page stays as constructed, and Start still
    // receives and owns one. The Quiet flag also decides whether a load error is shown.
    auto codePage = std::make_unique<CTermoraCodePage>();
    if (!file.isEmpty())
        codePage->LoadFile(CTermoraSessionProfile::CodePagePath(m_store, file),
                           (request.flags & transfer::Quiet) ? CTermoraCodePage::LoadErrors::Quiet
                                                             : CTermoraCodePage::LoadErrors::Show);
    return transfer.Start(request, std::move(codePage));
}

void CTermoraSession::CancelTransfer()
{
    m_collaborators->fileTransfer.Cancel();
}

// A key whose kind has no slot in the current personality is dropped, and the caller is not told.
void CTermoraSession::DeliverKey(const TypeAheadEntry& key)
{
    if (key.kind == TypeAheadEntry::kCharacter && m_personality.Character)
        m_personality.Character(*this, char16_t(key.value));
    else if (key.kind == TypeAheadEntry::kKeyFunction && m_personality.KeyFunction)
        m_personality.KeyFunction(*this, key.value);
}

// ---- Notices ----

void CTermoraSession::AddObserver(SessionObserver* observer)
{
    // Duplicates are refused so that an observer hears each notice once and a single
    // RemoveObserver ends it.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CTermoraSession::RemoveObserver(SessionObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void CTermoraSession::NotifyScreenUpdated(std::uint8_t bits, bool fromHost)
{
    // Only presentation space updates that come from the host may raise the session or mark it;
    // local changes go straight to the observers.
    if (fromHost && (bits & SessionObserver::kPsUpdated)) {
        if (m_frame && (m_profile->HostOptions & hostopt::TopOnUpdate))
            m_frame->BringSessionToFront(this, m_presentation->ScrollBackPosition() != 0);
        // The marks are for output the user is not seeing, because the session is hidden or
        // scrolled back. m_shown is read after BringSessionToFront, so a session shown by that
        // call is not marked for being hidden.
        if (m_frame && (!m_shown || m_presentation->ScrollBackPosition() != 0)) {
            m_frame->HighlightSessionTab(this);
            m_frame->MarkToolbarButton(menuid::SessionWindowBase + m_sessionNumber);
        }
    }
    // The copy keeps the loop valid when an observer adds or removes observers inside its
    // callback. One removed during the round is still called, so it has to live until the round
    // ends.
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* observer : observers)
        observer->ScreenUpdated(bits, fromHost);
}

void CTermoraSession::NotifyCursorMoved()
{
    // SetCursorAddress calls this after the caret and the status line, so observers hear of a move
    // already drawn. The list is copied for the same reason as in NotifyScreenUpdated.
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* observer : observers)
        observer->CursorMoved(m_cursorAddress);
}
