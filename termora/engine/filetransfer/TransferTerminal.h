#pragma once
// TransferTerminal: what an IND$FILE transfer needs of the 3270 display it runs on. The 3270
// family implements it and attaches itself to the session's transfer while it is installed.
// Addresses are 0-based cells of the current screen.

#include <QByteArray>
#include <cstdint>

class TransferTerminal
{
public:
    virtual ~TransferTerminal() = default;

    virtual int ScreenSize() const = 0;
    // The character of a cell (a host code); 0 for a null. A field attribute cell reads as 0.
    virtual std::uint8_t CellCode(int address) const = 0;
    virtual bool IsFieldAttribute(int address) const = 0;
    // Writes a character into a cell (not a field attribute cell), whatever its field.
    virtual void SetCellCode(int address, std::uint8_t code) = 0;
    // Sets bits of the field attribute in a cell (nothing when the cell holds none).
    virtual void AddAttributeBits(int address, std::uint8_t bits) = 0;
    // Types a character at the cursor by the field's rules; false when refused.
    virtual bool TypeCharacter(char16_t character) = 0;
    // Read Modified with the AID (Enter 0x7D, the cancel 0xF2), sent at once.
    virtual void SendAid(std::uint8_t aid) = 0;
    // The Clear key's short read, sent at once.
    virtual void SendClear() = 0;
    // Reset and then Clear, as the user's keys (the progress window's "Send Clear key").
    virtual void ResetAndClear() = 0;
    // One DFT record: TN3270E header, the AID 0x88, the bytes (0xFF doubled), IAC EOR; sent at once.
    virtual void SendDftRecord(const QByteArray& bytesAfterAid) = 0;
    // The keyboard's system lock of a DFT transfer, and its release when the transfer ends.
    virtual void LockForTransfer() = 0;
    virtual void UnlockAfterTransfer() = 0;
    // The screen as the host left it, shown (host writes in a transfer are not shown by themselves).
    virtual void ShowScreen() = 0;

protected:
    TransferTerminal() = default;
};
