// The 3270 display as the session's file transfer sees it: cells read and written by address,
// the command typed, the answers (Enter, the cancel AID, Clear, DFT records) sent at once, and the
// keyboard's system lock of a DFT transfer.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/filetransfer/IndFileTransfer.h"
#include "termora/engine/tn3270/Tn3270Codes.h"

using namespace tn3270;

// Returns 0 for an address off the screen and for an attribute cell, so callers cannot tell these
// from a null character.
std::uint8_t Tn3270Family::CellCode(int address) const
{
    const std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    if (address < 0 || address >= ScreenSize() || address >= int(cells.size()))
        return 0;
    const ScreenCell& cell = cells[std::size_t(address)];
    return cell.attribute ? 0 : cell.character;
}

// Replaces only the character; colours and other cell data stay. Attribute cells are left alone,
// which keeps the field layout intact. Nothing is redrawn until ShowScreen or another update.
void Tn3270Family::SetCellCode(int address, std::uint8_t code)
{
    const std::span<ScreenCell> cells = Cells();
    if (address < 0 || address >= ScreenSize() || address >= int(cells.size())
        || cells[std::size_t(address)].attribute)
        return;
    cells[std::size_t(address)].character = code;
}

// Bits are only added, and only to an existing attribute, so an ordinary cell can never turn into
// a field start here.
void Tn3270Family::AddAttributeBits(int address, std::uint8_t bits)
{
    const std::span<ScreenCell> cells = Cells();
    if (address < 0 || address >= ScreenSize() || address >= int(cells.size())
        || !cells[std::size_t(address)].attribute)
        return;
    cells[std::size_t(address)].attribute |= bits;
}

bool Tn3270Family::TypeCharacter(char16_t character)
{
    // A character put in the type-ahead queue also gives false, although it may still be typed
    // later.
    return TypeChar(character) == 1;
}

void Tn3270Family::SendAid(std::uint8_t aid)
{
    ReadModified(aid, false, true);
    m_session.FlushOutput();
}

void Tn3270Family::SendClear()
{
    DispatchKey(KeyClear);
    m_session.FlushOutput();
}

void Tn3270Family::ResetAndClear()
{
    // The reset comes first so that Clear is dispatched after the keyboard's state has been reset.
    ResetKeyboard();
    DispatchKey(KeyClear);
    m_session.FlushOutput();
}

// The caller passes the record without its AID, which is added here after the header. The payload
// goes through the escaping append, and the record must be ended before the flush sends it.
void Tn3270Family::SendDftRecord(const QByteArray& bytesAfterAid)
{
    SendHeader3270E(Dt3270Data, RfNoResponse);
    const std::uint8_t aid = AidStructuredField;
    m_session.AppendOutput(&aid, 1);
    m_session.AppendOutputEscaped(reinterpret_cast<const std::uint8_t*>(bytesAfterAid.constData()),
                                  int(bytesAfterAid.size()));
    EndOutputRecord();
    m_session.FlushOutput();
}

void Tn3270Family::LockForTransfer()
{
    // Replaces any earlier lock reason without remembering it.
    m_state.lockReason = KeyboardLockReason::SystemLock;
    m_session.ScreenChanged(m_session.CursorAddress(), false);
}

void Tn3270Family::UnlockAfterTransfer()
{
    // A different reason set during the transfer stays in force, and no unlock is announced.
    if (m_state.lockReason != KeyboardLockReason::SystemLock)
        return;
    m_state.lockReason = KeyboardLockReason::NotLocked;
    m_session.KeyboardUnlocked();
}

void Tn3270Family::ShowScreen()
{
    // Cell writes by address do not mark the screen themselves, so this is called after them.
    // Moving the cursor to its present address leaves its position unchanged.
    m_session.MarkScreenChanged();
    m_session.MoveCursor(m_session.CursorAddress());
    m_session.InvalidateView();
}
