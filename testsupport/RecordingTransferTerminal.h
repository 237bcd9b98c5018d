#pragma once
// A 24 x 80 display for the file transfer's tests and fuzz target: it records what the transfer
// types, sends and shows, and keeps cells and field attributes the test sets and reads.

#include "common/CTermoraCodePage.h"
#include "termora/engine/filetransfer/TransferTerminal.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace testsupport {

class RecordingTransferTerminal : public TransferTerminal
{
public:
    RecordingTransferTerminal() : cells(24 * 80, 0), attributes(24 * 80, 0) {}
    int ScreenSize() const override { return int(cells.size()); }
    std::uint8_t CellCode(int address) const override
    {
        return attributes[std::size_t(address)] ? 0 : cells[std::size_t(address)];
    }
    bool IsFieldAttribute(int address) const override { return attributes[std::size_t(address)]; }
    void SetCellCode(int address, std::uint8_t code) override { cells[std::size_t(address)] = code; }
    void AddAttributeBits(int address, std::uint8_t bits) override
    {
        attributes[std::size_t(address)] |= bits;
    }
    bool TypeCharacter(char16_t character) override
    {
        typed.append(QChar(character));
        return !refuseTyping;
    }
    void SendAid(std::uint8_t aid) override { aids.push_back(aid); }
    void SendClear() override { aids.push_back(0x6D); }
    void ResetAndClear() override { aids.push_back(0); }
    void SendDftRecord(const QByteArray& bytes) override { records.push_back(bytes); }
    void LockForTransfer() override { locked = true; }
    void UnlockAfterTransfer() override { locked = false; }
    void ShowScreen() override { ++shown; }

    // A host frame: the text's characters from cell 0, every other cell null, no attributes.
    void Frame(const char* text)
    {
        std::fill(cells.begin(), cells.end(), 0);
        std::fill(attributes.begin(), attributes.end(), 0);
        const CTermoraCodePage codePage;
        for (int i = 0; text[i]; ++i)
            cells[std::size_t(i)] = std::uint8_t(codePage.ToHost(char32_t(std::uint8_t(text[i]))));
    }

    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> attributes;
    QString typed;
    bool refuseTyping = false;
    std::vector<std::uint8_t> aids;
    std::vector<QByteArray> records;
    bool locked = false;
    int shown = 0;
};

} // namespace testsupport
