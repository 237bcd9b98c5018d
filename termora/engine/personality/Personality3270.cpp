/*
 * Builds the 3270 table from the shared record family routines, adds file transfer, and supplies
 * the routines in which 3270 differs from 5250. Installing and removing bracket the work of
 * m_tn3270 with the session's own record family steps. The keyboard state is derived from the
 * family's state at each call, and a file transfer runs from the dialog through the profile to a
 * request that the session starts.
 */
#include "termora/engine/personality/Personality3270.h"

#include "termora/engine/ports/KeyboardStatus.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/personality/RecordFamilyRoutines.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <algorithm>

namespace {

// The shared table has no FileTransfer entry, so it is added to a copy here. Being constexpr, the
// result needs no initialisation at run time.
constexpr TerminalPersonality Make3270Table()
{
    TerminalPersonality table = RecordFamilyRoutines<Personality3270>::MakeTable();
    table.FileTransfer = &Personality3270::FileTransfer;
    return table;
}

} // namespace

constexpr TerminalPersonality Personality3270::kTable = Make3270Table();

int Personality3270::FileTransfer(CTermoraSession& s)
{
    // One transfer at a time: a second request ends here, before a dialog opens.
    if (s.Transfer().active)
        return 0;
    SessionFrame* frame = s.m_frame;
    if (!frame)
        return 0;
    const std::optional<std::uint8_t> flags = frame->AskFileTransfer(s.Profile(), s.m_store);
    // An empty result ends the call with 0. Flags of value 0 are still a result and go on.
    if (!flags)
        return 0;
    // The dialog wrote what it showed into the profile; the direction and options are its result.
    const CTermoraSessionProfile& p = s.Profile();
    TransferRequest request;
    request.pcFile = p.FileTransferPCFile;
    request.hostFile = p.FileTransferHostFile;
    request.options = p.FileTransferOptions;
    request.program = p.FileTransferProgram;
    request.flags = *flags;
    // The profile holds plain integers, so they are forced into the range of the enumeration
    // before the cast: a stored 7 becomes 2, and -1 becomes 0.
    request.hostSystem = transfer::HostSystem(std::clamp(p.FileTransferHostSystem, 0, 2));
    request.pcFileMode = transfer::PcFileMode(std::clamp(p.FileTransferPcFileOption, 0, 2));
    request.recordFormat = transfer::RecordFormat(std::clamp(p.FileTransferRecordFormat, 0, 3));
    request.lrecl = p.FileTransferLrecl;
    request.blksize = p.FileTransferBlksize;
    request.bufferSize = p.FileTransferBufferSize;
    return s.StartTransfer(request) == transfer::StartResult::Started ? 1 : 0;
}

Tn3270Family& Personality3270::Family(CTermoraSession& s)
{
    return s.m_tn3270;
}

void Personality3270::Install(CTermoraSession& s)
{
    // The table goes in first and EndRecordInstall comes last, with the family started in between
    // as printer (3287) or display.
    s.BeginRecordInstall(kTable);
    s.m_tn3270.Install(s.m_currentFamily == kFamily3287);
    s.EndRecordInstall();
}

int Personality3270::Remove(CTermoraSession& s)
{
    s.m_tn3270.Remove();
    return s.RemoveRecordFamily();
}

void Personality3270::Paint(CTermoraSession& s, ScreenRenderer& renderer)
{
    s.m_tn3270.Paint(renderer, s.m_currentFamily == kFamily3279);
}

KeyboardStatus Personality3270::KeyboardState(const CTermoraSession& s)
{
    const Tn3270State& state = s.m_tn3270.State();
    // Locked is not stored separately: any reason other than NotLocked means locked. The last
    // member is message waiting, which only the 5250 family fills.
    return {state.lockReason != KeyboardLockReason::NotLocked, state.lockReason, state.lastError,
            false};
}

bool Personality3270::ResetKeyboard(CTermoraSession& s)
{
    s.m_tn3270.ResetKeyboard();
    // The state is read again after the reset, so false means that the keyboard is still locked.
    return !s.Keyboard().locked;
}
