// The IND$FILE transfer's reading of host records: DFT structured fields (0xD0) and CUT screen
// frames, in the four phases (DFT and CUT, download and upload), with and without text
// conversion, against a recording 24 x 80 display. The first byte chooses the mode and the
// options (0x80: the PC file's folder takes no new file, so a download waits in the temporary
// folder); then each record is a length byte and that many bytes: a DFT field, or the cells a CUT
// frame starts with (a byte 0x01 stands for a field attribute).
//
// Whatever the records hold: the only file written is the one named, it never grows by more than
// the host sent, a download that does not complete leaves it as it was and no file of its own
// behind, an upload's CUT block stays inside the screen before its last cell, and every record
// the terminal sends is a well-formed DFT record.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "termora/engine/filetransfer/IndFileTransfer.h"
#include "testsupport/RecordingTransferTerminal.h"
#include "testsupport/ScopedClosedFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString folder = fuzz::folder(QStringLiteral("transfer"));
    const QString pcFile = folder + QStringLiteral("pc.bin");
    const QByteArray original = QByteArray(3000, 'q') + "\n\n\r\n\x1A" + QByteArray(2000, '\xE9');
    fuzz::writeFile(pcFile, original);

    fuzz::FuzzInput input(data, size);
    const std::uint8_t mode = input.byte();
    const bool download = mode & 0x01;
    const bool cut = mode & 0x02;
    TransferRequest request;
    request.pcFile = pcFile;
    request.hostFile = QStringLiteral("F");
    request.flags = std::uint8_t(transfer::Quiet | (mode & 0x60) | (download ? transfer::Download : 0)
                                 | (cut ? transfer::ScreenImage : 0));
    request.bufferSize = 64 + input.byte() * 64;

    std::optional<testsupport::ScopedClosedFolder> closed;
    if (mode & 0x80)
        closed.emplace(folder);
    testsupport::RecordingTransferTerminal terminal;
    IndFileTransfer transfer {IndFileTransfer::Hooks {}};
    transfer.Attach(&terminal);
    FUZZ_CHECK(transfer.Start(request, nullptr) == transfer::StartResult::Started);

    qsizetype hostBytes = 0;
    while (!input.empty() && transfer.Active()) {
        const QByteArray record = input.take(input.byte());
        hostBytes += record.size();
        if (!cut) {
            transfer.HandleDftField({reinterpret_cast<const std::uint8_t*>(record.constData()),
                                     std::size_t(record.size())});
        } else {
            std::fill(terminal.cells.begin(), terminal.cells.end(), 0);
            std::fill(terminal.attributes.begin(), terminal.attributes.end(), 0);
            for (qsizetype i = 0; i < record.size(); ++i) {
                if (record[i] == 0x01)
                    terminal.attributes[std::size_t(i)] = 0x60;
                else
                    terminal.cells[std::size_t(i)] = std::uint8_t(record[i]);
            }
            transfer.HostWrite();
            // The last cell is the frame's own: no block reaches it.
            FUZZ_CHECK(terminal.cells.back() == 0);
        }
        for (const QByteArray& sent : terminal.records) {
            FUZZ_CHECK(sent.size() >= 5);
            const int length = std::uint8_t(sent[0]) << 8 | std::uint8_t(sent[1]);
            FUZZ_CHECK(length == sent.size());
            FUZZ_CHECK(std::uint8_t(sent[2]) == 0xD0);
        }
        terminal.records.clear();
    }
    transfer.End();

    FUZZ_CHECK(QDir(folder).entryList(QDir::Files).size() == 1);
    if (download) {
        FUZZ_CHECK(QFileInfo(pcFile).size() <= original.size() + hostBytes);
        if (!transfer::IsCompletionMessage(transfer.LastMessage()))
            FUZZ_CHECK(fuzz::readFile(pcFile) == original);
        for (const QString& temporary :
             {QDir::tempPath(), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)})
            FUZZ_CHECK(QDir(temporary)
                           .entryList({QStringLiteral("termora-download.*")}, QDir::Files)
                           .isEmpty());
    }
    return 0;
}
