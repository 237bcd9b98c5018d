#pragma once
// IndFileTransfer: the IND$FILE file transfer of one session. A start types the IND$FILE command
// on the host screen and presses Enter; the host then exchanges the file in DFT mode (structured
// fields 0xD0, which the 3270 family hands to HandleDftField) or in CUT mode (screen frames, which
// the family's host writes hand to HostWrite). The transfer reads and writes only the PC file the
// caller named (never a name the host sends), shows its progress in a window it owns and ends on
// the host's completion message, on Cancel, or when the family detaches. A download is written by
// the rule for written names (ReceivedFile); an upload reads its PC file by the rule for what is
// sent out (another user's link, pipe or device where other users may write is refused, nothing
// waits), and only a regular file is sent.
//
// The session owns it (collaborators/SessionCollaborators); the 3270 family reaches it through the
// session's one accessor and attaches itself as the TransferTerminal while it is installed. GUI
// thread only.

#include "termora/engine/filetransfer/ReceivedFile.h"
#include "termora/model/TransferProgressSource.h"
#include "termora/engine/filetransfer/TransferRequest.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class CTermoraCodePage;
class TransferProgressWindow;
class TransferTerminal;

class IndFileTransfer : public TransferProgressSource
{
public:
    // Where the transfer stands (one value at a time; SetPhase traces each change).
    enum class Phase : int {
        Idle = 0,
        GetSent = 1,     // GET command sent, waiting for the host
        PutSent = 2,     // PUT command sent, waiting for the host
        CutDownload = 4,
        CutUpload = 5,
        DftDownload = 6,
        DftUpload = 7,
    };
    // The cancel: none, asked for (the next step answers with the cancel AID), sent.
    enum class CancelState : int { None = 0, Requested = 1, Sent = 2 };

    struct Hooks
    {
        // The progress window over the main frame (null: none is shown).
        std::function<TransferProgressWindow*(TransferProgressSource&)> makeProgressWindow;
        // A text on the session's status line.
        std::function<void(const QString&)> statusMessage;
        // A line of the session's trace.
        std::function<void(const QString&)> trace;
        std::function<int()> sessionNumber;
        std::function<QString()> sessionName;
        // A message box over the frame (text, MB_* style): the button chosen. Without it nobody
        // is told, and a question is answered No.
        std::function<int(const QString& text, unsigned style)> ask;
    };

    explicit IndFileTransfer(Hooks hooks);
    ~IndFileTransfer() override;
    IndFileTransfer(const IndFileTransfer&) = delete;
    IndFileTransfer& operator=(const IndFileTransfer&) = delete;

    // ---- The family's side ----
    // The 3270 display the transfer runs on; null detaches it and ends a running transfer.
    void Attach(TransferTerminal* terminal);
    Phase CurrentPhase() const { return m_phase; }
    bool Active() const { return m_phase != Phase::Idle; }
    // Host writes are neither shown nor unlock the keyboard past the set-up (states 3 and up).
    bool PastSetUp() const { return int(m_phase) >= 3; }
    // A DFT transfer waits for the host's first record: the query reply offers DDM.
    bool WaitingForDft() const;
    // Bytes per DFT block (the DDM reply's limits).
    int BufferSize() const { return m_bufferSize; }
    // One 0xD0 structured field of the host (the whole field). False when the transfer takes no
    // such field now (no transfer, and no message close to answer): the family ignores it.
    bool HandleDftField(std::span<const std::uint8_t> field);
    // A host write with data while a transfer is active: the CUT step of the phase.
    void HostWrite();

    // ---- The session's side ----
    // Starts the transfer: the request complete (program, buffer size) and its code page.
    transfer::StartResult Start(const TransferRequest& request,
                                std::unique_ptr<CTermoraCodePage> codePage);
    // Cancel (the progress window's Cancel, the view's Cancel File Transfer, scripts).
    void Cancel() override;
    // Ends the transfer now: file closed, state back to idle, the window told. A download's PC
    // file stays as it was, unless the user let it be written in place: then LastError, the
    // status line and a box say that it holds only what arrived.
    void End();
    std::uint32_t BytesDone() const { return std::uint32_t(m_bytes); }
    // The last message of the host or of the transfer.
    QString LastMessage() const { return m_message; }
    // Why the transfer failed on this side (a PC file that could not be read or written, or one
    // written in place that holds only part of the download), kept after the end until the
    // next start; empty when nothing failed here.
    QString LastError() const { return m_error; }
    // The transfer's own progress window (null when none is open).
    TransferProgressWindow* ProgressWindow() const { return m_window; }

    // TransferProgressSource
    bool Running() const override { return Active(); }
    bool Downloading() const override { return m_request.IsDownload(); }
    QString PcFileName() const override { return m_request.pcFile; }
    std::int64_t BytesTransferred() const override { return m_bytes; }
    std::int64_t PcFileSize() const override { return m_fileSize; }
    bool KeepProgressOpen() const override { return (m_request.flags & transfer::KeepProgress) != 0; }
    int SessionNumber() const override;
    QString SessionName() const override;
    void SendClearKey() override;
    void ProgressWindowClosed() override { m_window = nullptr; }

    // Buffer sizes below this are raised to it (a host's Open may not shrink a block to nothing).
    static constexpr int kMinimumBufferSize = 64;
    // A CUT upload block carries at most this many PC bytes.
    static constexpr int kCutBlockBytes = 950;

private:
    void SetPhase(Phase phase);
    bool Quiet() const { return (m_request.flags & transfer::Quiet) != 0; }
    // A message box through the hook (No without one).
    int Ask(const QString& text, unsigned style) const;
    bool Ascii() const { return (m_request.flags & transfer::Ascii) != 0; }
    bool Crlf() const { return (m_request.flags & transfer::Crlf) != 0; }
    bool OpenPcFile(bool download, QString& error);
    void ReportFileError(bool reading, const QString& why);
    void CloseTransferFile();
    // What a download received: replaces or extends the PC file when the transfer is complete,
    // else goes. The text that tells a PC file written in place that it ended short (else empty).
    QString FinishReceivedFile(bool complete);
    // What a DFT download's buffer holds goes to the file; false (the file error reported, the
    // cancel asked for) when the file does not take it now.
    bool FlushReceived();
    // The host's closing message: shown, and the transfer ends (complete when it says so).
    void EndWithMessage(const QString& message);
    // Ends the transfer; `tell`: a PC file written in place that ended short is told in a box.
    void Finish(bool complete, bool tell = true);
    // Progress (no text) or a text in the progress window, which is made on first use.
    void ShowStatus(const QString* text);
    // A message of the host: status line and progress window.
    void ShowMessage(const QString& text);
    // The step's answer: Enter, or the cancel AID when a cancel was asked for.
    void Answer();
    // Enter after the transfer ended, when the family is still there (the end may have shown a
    // box, whose loop ran).
    void SendEnter();

    // DFT
    void SendDftData();
    void WriteDftData(std::span<const std::uint8_t> data);
    // CUT
    void CutStart(bool download);
    void CutReceiveStep();
    void CutCheckFrame();
    void SendCutBlock(bool resend);
    char CellText(int address) const;
    std::uint8_t HostCode(char character) const;
    QString FrameMessage() const;

    // Text conversions: a PC byte to the byte that travels, and back.
    std::uint8_t PcToTransfer(std::uint8_t byte) const;
    std::uint8_t TransferToPc(std::uint8_t byte) const;
    // Received PC bytes to the file: at once (CUT frames), or gathered (DFT blocks, which
    // FlushReceived writes out by the host's Close at the latest).
    bool WritePc(const char* bytes, qsizetype count, bool gathered);

    Hooks m_hooks;
    TransferTerminal* m_terminal = nullptr;
    Phase m_phase = Phase::Idle;
    CancelState m_cancel = CancelState::None;
    TransferRequest m_request;
    std::unique_ptr<CTermoraCodePage> m_codePage;
    // The PC file of an upload.
    QFile m_file;
    // What a download receives, in a file of its own until the transfer is complete.
    ReceivedFile m_received;
    std::int64_t m_fileSize = 0;
    // PC bytes sent (uploads: the file offset of the next block) or received.
    std::int64_t m_bytes = 0;
    std::uint32_t m_blocks = 0;
    int m_bufferSize = 8192;
    bool m_frameNotRecognised = false;
    enum class DftMode { None, Data, Message } m_dftMode = DftMode::None;
    // A message-mode Open was ended by its message: the host's Close still gets its reply.
    bool m_closePending = false;
    char m_cutSet = '?';
    std::uint8_t m_lastPcByte = 0;
    // The download's last two PC bytes (CUT text end: 0x1A after CR LF).
    std::uint8_t m_previous[2] {};
    bool m_cutEnded = false;
    // The last CUT upload block's cells from cell 4 on, for a resend.
    std::vector<std::uint8_t> m_lastBlock;
    QString m_message;
    QString m_error;
    TransferProgressWindow* m_window = nullptr;
};
