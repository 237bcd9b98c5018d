// The inbound records that answer the host: Read Modified (key- or host-initiated), Read Buffer,
// the short read of PA keys and Clear, and the keyboard lock that an AID sets and the host's
// answer clears.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/filetransfer/IndFileTransfer.h"

#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/SessionProfileOptions.h"

#include <array>

using namespace tn3270;

namespace {

constexpr int kReplyModeExtended = 0x01;
constexpr int kReplyModeCharacter = 0x02;
// Message-box kind of the keyboard alert.

// The cell byte that holds an extended attribute type, or -1.
int CellByteOfType(std::uint8_t type)
{
    switch (type) {
    case XaValidation: return 2;
    case XaOutlining: return 3;
    case XaTransparency: return 4;
    case XaHighlighting: return 5;
    case XaCharacterSet: return 6;
    case XaForeground: return 7;
    case XaBackground: return 8;
    default: return -1;
    }
}

std::uint8_t CellByte(const ScreenCell& cell, int index)
{
    return reinterpret_cast<const std::uint8_t*>(&cell)[index];
}

} // namespace

// ---- The keyboard lock ----

void Tn3270Family::InhibitKeyboard(KeyboardLockReason reason, bool force)
{
    if (force || (m_session.KeyboardOptions() & kbdopt::LockOnOperatorError))
        m_state.lockReason = reason;
    else
        m_state.refusedReason = reason;
    m_session.ScreenChanged(m_session.CursorAddress(), false);
    m_session.Alert(platform::MB_ICONEXCLAMATION);
}

void Tn3270Family::RestoreKeyboard()
{
    if (!KeyboardLocked())
        return;
    // A data-stream error keeps the keyboard locked until the operator presses Reset.
    if (m_state.lastError == 0)
        m_state.lockReason = KeyboardLockReason::NotLocked;
    m_session.StopResponseClock();
    m_state.currentAid = AidNone;
}

void Tn3270Family::ResetKeyboard()
{
    if (!KeyboardLocked() && !m_session.InsertMode())
        return;
    m_state.lockReason = KeyboardLockReason::NotLocked;
    m_state.lastError = 0;
    if (m_session.InsertMode())
        m_session.SetInsertMode(false);
    m_session.ScreenChanged(m_session.CursorAddress(), false);
}

// ---- Inbound records ----

bool Tn3270Family::CharacterReplyMode() const
{
    return m_state.replyMode.size() > 4 && m_state.replyMode[4] == kReplyModeCharacter;
}

bool Tn3270Family::ExtendedReplyMode() const
{
    return m_state.replyMode.size() > 4
           && (m_state.replyMode[4] == kReplyModeExtended
               || m_state.replyMode[4] == kReplyModeCharacter);
}

void Tn3270Family::EndAnswer()
{
    const std::uint8_t eor[2] = {telnet::IAC, telnet::EOR};
    m_session.AppendOutput(eor, 2);
}

bool Tn3270Family::StartAid(std::uint8_t aid, bool hostInitiated)
{
    if (!hostInitiated && m_session.Get3270EState() > State3270EBound) {
        InhibitKeyboard(KeyboardLockReason::FunctionMissing, false);
        return false;
    }
    m_state.currentAid = aid;
    m_state.lockReason = KeyboardLockReason::WaitingForHost;
    if (m_session.InsertMode() && !(m_session.KeyboardOptions() & kbdopt::KeepInsertMode))
        m_session.SetInsertMode(false);
    // The response clock and the status line stay as they are while a transfer's frames go.
    const IndFileTransfer* transfer = m_session.FileTransfer();
    if (!transfer || !transfer->PastSetUp()) {
        m_session.StartResponseClock();
        m_session.ScreenChanged(m_session.CursorAddress(), false);
    }
    return true;
}

void Tn3270Family::AppendCharacter(const ScreenCell& cell)
{
    if (cell.loadedSet) {
        const std::uint8_t ge = OrderGraphicEscape;
        m_session.AppendOutput(&ge, 1);
    }
    m_session.AppendOutputEscaped(&cell.character, 1);
}

void Tn3270Family::AppendSetAttributes(const ScreenCell& cell, ScreenCell& last)
{
    // The reply mode's list of attribute types follows its mode byte.
    for (std::size_t i = 5; i < m_state.replyMode.size(); ++i) {
        const std::uint8_t type = m_state.replyMode[i];
        if (type != XaHighlighting && type != XaForeground && type != XaCharacterSet
            && type != XaBackground && type != XaTransparency)
            continue;
        const int index = CellByteOfType(type);
        const std::uint8_t value = CellByte(cell, index);
        if (value == CellByte(last, index))
            continue;
        const std::uint8_t order[3] = {OrderSetAttribute, type, value};
        m_session.AppendOutputEscaped(order, 3);
    }
    last = cell;
}

void Tn3270Family::ReadModified(std::uint8_t aid, bool hostInitiated, bool withData)
{
    if (!StartAid(aid, hostInitiated))
        return;
    SendHeader3270E(Dt3270Data, RfNoResponse);
    m_session.AppendOutput(&aid, 1);
    AppendCursorAddress(m_session.CursorAddress());

    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    if (size <= 0 || int(cells.size()) < size) {
        EndAnswer();
        return;
    }
    const bool nullsAsBlanks = (m_session.TerminalOptions() & termopt::NullSpaceProcessing) != 0;
    const std::uint8_t blank = CharBlank;
    // Blanks that stand for nulls wait until a character follows them: trailing ones are dropped.
    int pendingBlanks = 0;
    const auto flushBlanks = [&]() {
        for (; pendingBlanks > 0; --pendingBlanks)
            m_session.AppendOutput(&blank, 1);
    };

    const int first = FindNextFieldAttribute(0);
    if (first < 0) {
        for (int a = 0; a < size; ++a) {
            const ScreenCell& cell = cells[std::size_t(a)];
            if (cell.character == 0) {
                pendingBlanks += nullsAsBlanks ? 1 : 0;
                continue;
            }
            flushBlanks();
            // A character the host wrote by graphic escape goes back with its GE, as in a field.
            AppendCharacter(cell);
        }
        EndAnswer();
        return;
    }

    const bool characterMode = CharacterReplyMode();
    ScreenCell last;
    for (int field = first; field >= 0 && field < size;) {
        const int start = field + 1;
        // The next attribute after this one, or the field runs to the end of the buffer and on.
        int next = -1;
        for (int a = start; a < size; ++a)
            if (cells[std::size_t(a)].attribute) {
                next = a;
                break;
            }
        if (cells[std::size_t(field)].attribute & FaModified) {
            const std::uint8_t sba = OrderSetBufferAddress;
            m_session.AppendOutput(&sba, 1);
            std::uint8_t address[2];
            EncodeAddress(start % size, address);
            m_session.AppendOutputEscaped(address, 2);
            if (withData) {
                // A field that wraps past the end of the buffer runs on to the first attribute.
                const int end = next >= 0 ? next : size + first;
                pendingBlanks = 0;
                for (int a = start; a < end; ++a) {
                    const ScreenCell& cell = cells[std::size_t(a % size)];
                    if (cell.character == 0) {
                        pendingBlanks += nullsAsBlanks ? 1 : 0;
                        continue;
                    }
                    flushBlanks();
                    if (characterMode)
                        AppendSetAttributes(cell, last);
                    AppendCharacter(cell);
                }
                pendingBlanks = 0;
            }
        }
        // A field that wraps past the end of the buffer is the last one sent.
        if (next < 0)
            break;
        field = next;
    }
    EndAnswer();
}

void Tn3270Family::ReadBuffer(std::uint8_t aid)
{
    SendHeader3270E(Dt3270Data, RfNoResponse);
    m_session.AppendOutput(&aid, 1);
    AppendCursorAddress(m_session.CursorAddress());
    m_state.currentAid = AidNone;

    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    if (size <= 0 || int(cells.size()) < size) {
        EndAnswer();
        return;
    }
    const bool extended = ExtendedReplyMode();
    const bool characterMode = CharacterReplyMode();
    ScreenCell last;
    for (int a = 0; a < size; ++a) {
        const ScreenCell& cell = cells[std::size_t(a)];
        if (cell.attribute) {
            if (!extended) {
                const std::uint8_t order[2] = {OrderStartField, cell.attribute};
                m_session.AppendOutputEscaped(order, 2);
                continue;
            }
            static constexpr std::array<std::uint8_t, 8> kTypes = {
                XaFieldAttribute, XaValidation, XaOutlining, XaHighlighting,
                XaForeground,     XaBackground, XaCharacterSet, XaTransparency};
            std::vector<std::uint8_t> pairs;
            for (std::uint8_t type : kTypes) {
                const std::uint8_t value =
                    type == XaFieldAttribute ? cell.attribute : CellByte(cell, CellByteOfType(type));
                const bool send = type == XaFieldAttribute ? value != FaForced : value != 0;
                if (send) {
                    pairs.push_back(type);
                    pairs.push_back(value);
                }
            }
            const std::uint8_t order[2] = {OrderStartFieldExtended,
                                           std::uint8_t(pairs.size() / 2)};
            m_session.AppendOutputEscaped(order, 2);
            if (!pairs.empty())
                m_session.AppendOutputEscaped(pairs.data(), int(pairs.size()));
            continue;
        }
        if (characterMode)
            AppendSetAttributes(cell, last);
        AppendCharacter(cell);
    }
    EndAnswer();
}

void Tn3270Family::SendShortRead(std::uint8_t aid)
{
    if (!StartAid(aid, false))
        return;
    SendHeader3270E(Dt3270Data, RfNoResponse);
    m_session.AppendOutput(&aid, 1);
    EndAnswer();
}
