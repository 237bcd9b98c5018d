/*
 * Runs one IND$FILE transfer at a time between a PC file and the host. Start opens the file, types
 * the command and sends Enter; the host's reply then picks the protocol: a structured field
 * through HandleDftField begins DFT, a start frame through HostWrite begins CUT. From there the
 * host leads, and its requests are answered according to m_phase and m_cancel. m_bytes counts the
 * PC bytes moved and is also the file offset of an upload's next block. Finish is the common end:
 * it settles the file, returns to Idle and tells the progress window.
 */
#include "termora/engine/filetransfer/IndFileTransfer.h"

#include "common/CTermoraCodePage.h"
#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "platform/MessageBoxStyle.h"
#include "platform/WritePlace.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/filetransfer/CutCodec.h"
#include "termora/engine/filetransfer/DftRecords.h"
#include "termora/engine/filetransfer/TransferCommand.h"
#include "termora/model/TransferProgressWindow.h"
#include "termora/engine/filetransfer/TransferTerminal.h"
#include "termora/engine/filetransfer/TransferTextTable.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t kAidEnter = 0x7D;
constexpr std::uint8_t kAidCancel = 0xF2;
// The field attribute bits that make the upload's field non-display and modified.
constexpr std::uint8_t kReadFieldBits = 0x0D;
constexpr std::uint8_t kEndOfText = 0x1A;
// Cells of a CUT frame.
constexpr int kChecksumCell = 4;
constexpr int kDownloadDataCell = 5;
constexpr int kUploadDataCell = 7;

const char* PhaseName(IndFileTransfer::Phase phase)
{
    switch (phase) {
    case IndFileTransfer::Phase::Idle: return "idle";
    case IndFileTransfer::Phase::GetSent: return "GET sent";
    case IndFileTransfer::Phase::PutSent: return "PUT sent";
    case IndFileTransfer::Phase::CutDownload: return "CUT download";
    case IndFileTransfer::Phase::CutUpload: return "CUT upload";
    case IndFileTransfer::Phase::DftDownload: return "DFT download";
    case IndFileTransfer::Phase::DftUpload: return "DFT upload";
    }
    return "?";
}

} // namespace

IndFileTransfer::IndFileTransfer(Hooks hooks) : m_hooks(std::move(hooks)) {}

IndFileTransfer::~IndFileTransfer()
{
    // The session goes: the window goes with it (it tells us first, which changes nothing now).
    TransferProgressWindow* window = std::exchange(m_window, nullptr);
    delete window;
}

void IndFileTransfer::SetPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    if (m_hooks.trace)
        m_hooks.trace(QStringLiteral("File transfer: %1 -> %2")
                          .arg(QLatin1String(PhaseName(m_phase)), QLatin1String(PhaseName(phase))));
    m_phase = phase;
}

void IndFileTransfer::Attach(TransferTerminal* terminal)
{
    // The family goes (the session closes, reconnects or changes its terminal): nobody is asked
    // anything here.
    if (!terminal && Active())
        Finish(false, false);
    // Finish has run with the old terminal still set, so a DFT transfer could release its lock
    // before the pointer changes.
    m_terminal = terminal;
    m_closePending = false;
}

bool IndFileTransfer::WaitingForDft() const
{
    // True from the command until the host's first answer: the first file transfer field moves the
    // phase on to DFT.
    return (m_phase == Phase::GetSent || m_phase == Phase::PutSent)
        && !(m_request.flags & transfer::ScreenImage);
}

int IndFileTransfer::SessionNumber() const
{
    return m_hooks.sessionNumber ? m_hooks.sessionNumber() : 0;
}

QString IndFileTransfer::SessionName() const
{
    return m_hooks.sessionName ? m_hooks.sessionName() : QString();
}

int IndFileTransfer::Ask(const QString& text, unsigned style) const
{
    // Without an ask hook the answer is No, so replacing the PC file or writing in place is
    // declined.
    return m_hooks.ask ? m_hooks.ask(text, style) : int(platform::IDNO);
}

// ---- Start and end ----

transfer::StartResult IndFileTransfer::Start(const TransferRequest& request,
                                             std::unique_ptr<CTermoraCodePage> codePage)
{
    using transfer::StartResult;
    if (Active())
        return StartResult::Busy;
    if (!m_terminal)
        return StartResult::NotAvailable;
    m_request = request;
    m_codePage = codePage ? std::move(codePage) : std::make_unique<CTermoraCodePage>();
    m_bytes = 0;
    m_blocks = 0;
    m_fileSize = 0;
    m_message.clear();
    m_error.clear();
    m_cancel = CancelState::None;
    m_frameNotRecognised = false;
    m_closePending = false;
    m_dftMode = DftMode::None;
    m_lastBlock.clear();
    // A request without a positive size gets 8192. The upper limit of 0xFFFF leaves 65518 data
    // bytes after the Get overhead, one less than the cap in DftRecords::GetData, so a block taken
    // from the file is not cut short there.
    m_bufferSize = std::clamp(request.bufferSize > 0 ? request.bufferSize : 8192,
                              kMinimumBufferSize, 0xFFFF);
    const bool download = request.IsDownload();

    // Asked before a file is opened or a character typed, so a No leaves nothing to undo.
    if (download && request.pcFileMode == transfer::PcFileMode::Prompt
        && QFileInfo::exists(request.pcFile)) {
        const QString question =
            FormatString(LoadResourceString(sessiontext::TransferReplaceQuestion), request.pcFile);
        if (Ask(question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
            return StartResult::ReplaceDeclined;
    }
    QString openError;
    bool opened = OpenPcFile(download, openError);
    if (!opened && download && m_received.CanWriteInPlace() && !Quiet()) {
        // No file of its own could be made for the download: the PC file itself takes the bytes
        // only when the user agrees, told what a transfer that does not complete leaves. A quiet
        // transfer asks nobody, and fails.
        const QString question = FormatString(
            LoadResourceString(sessiontext::TransferWriteInPlaceQuestion), request.pcFile);
        if (Ask(question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
            return StartResult::ReplaceDeclined;
        opened = m_received.OpenInPlace();
        if (!opened)
            openError = m_received.ErrorString();
    }
    if (!opened) {
        const bool missing = !QFileInfo::exists(request.pcFile);
        if (!Quiet())
            Ask(FormatString(LoadResourceString(sessiontext::TransferOpenFailed), request.pcFile,
                             openError),
                platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return missing ? StartResult::PcFileNotFound : StartResult::PcFileError;
    }

    const QString program = request.program.isEmpty() ? QStringLiteral("IND$FILE") : request.program;
    const QString command = TransferCommand::Build(request, program);
    for (const QChar character : command) {
        // The pointer is tested for each character, in case Attach has cleared it since the last
        // one.
        if (!m_terminal || !m_terminal->TypeCharacter(character.unicode())) {
            if (!Quiet())
                Ask(LoadResourceString(sessiontext::TransferCommandFailed),
                    platform::MB_OK | platform::MB_ICONEXCLAMATION);
            // The phase is still Idle, so Finish is not needed; only the file opened above has to
            // be put away.
            CloseTransferFile();
            FinishReceivedFile(false);
            return StartResult::CommandRefused;
        }
    }
    // The phase must be set before the Enter goes out: HostWrite and HandleDftField judge the
    // host's reply by it, and in Idle they would not take it as the start of a transfer.
    SetPhase(download ? Phase::GetSent : Phase::PutSent);
    m_lastPcByte = 0;
    m_previous[0] = m_previous[1] = 0;
    m_cutEnded = false;
    m_terminal->SendAid(kAidEnter);
    return StartResult::Started;
}

bool IndFileTransfer::OpenPcFile(bool download, QString& error)
{
    CloseTransferFile();
    FinishReceivedFile(false);
    m_file.setFileName(m_request.pcFile);
    if (!download) {
        // Read by the rule for what is sent out (platform::WritePlace::OpenToRead): where other
        // users may write, another user's link, pipe or device is refused, and the open never
        // waits. Only a regular file is sent: its blocks are read again from where the host asks.
        platform::WritePlace place;
        int fd = -1;
        struct stat status {};
        if (const int failed =
                place.OpenToRead(QFile::encodeName(m_request.pcFile).constData(), fd, status);
            failed != 0) {
            // A refusal by the rule has its own text; where that is empty, the error number is put
            // into words.
            error = ReadRefusalText(place);
            if (error.isEmpty())
                error = GetSystemErrorText(std::uint32_t(failed)).trimmed();
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            ::close(fd);
            error = LoadResourceString(sessiontext::TransferNotAFile);
            return false;
        }
        // Until this open succeeds the descriptor belongs to this function, so the failing paths
        // after OpenToRead close it themselves. AutoCloseHandle then hands it to m_file, which
        // closes it in CloseTransferFile.
        if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            error = m_file.errorString();
            return false;
        }
        m_fileSize = m_file.size();
        return true;
    }
    // A download goes into a file of its own, which replaces or extends the PC file only when
    // the host says the transfer is complete: a refusal, a cancel or a failure leave the PC file
    // as it was.
    const bool append = m_request.pcFileMode == transfer::PcFileMode::Append;
    if (!m_received.Open(m_request.pcFile,
                         append ? ReceivedFile::Mode::Append : ReceivedFile::Mode::Replace)) {
        error = m_received.ErrorString();
        return false;
    }
    return true;
}

void IndFileTransfer::CloseTransferFile()
{
    if (m_file.isOpen())
        m_file.close();
}

// Settles the download's file: committed when complete, discarded otherwise. The result is empty
// except when a discarded download had already changed the PC file in place; Finish shows that
// text in a box. For an upload no received file is open and nothing happens.
QString IndFileTransfer::FinishReceivedFile(bool complete)
{
    if (!m_received.IsOpen())
        return QString();
    if (!complete) {
        // The file of the download goes, and the PC file stays as it was; unless the user let the
        // download write the PC file itself and bytes arrived: then it holds only those, and the
        // status line, the progress window and LastError say so (and the caller in a box).
        const bool short_ = m_received.ChangedInPlace();
        m_received.Discard();
        if (!short_)
            return QString();
        const QString text = FormatString(LoadResourceString(sessiontext::TransferEndedShort),
                                          m_request.pcFile, m_bytes);
        if (m_error.isEmpty())
            m_error = text;
        if (m_hooks.statusMessage)
            m_hooks.statusMessage(text);
        ShowStatus(&text);
        return text;
    }
    // Finish calls this while the phase is still active, so a failed commit also requests a cancel
    // in ReportFileError; Finish clears that request right after.
    if (!m_received.Commit())
        ReportFileError(false, m_received.ErrorString());
    return QString();
}

// False means a failure found and reported by this very call, with the cancel already requested,
// so the caller only has to hold back its normal reply.
bool IndFileTransfer::FlushReceived()
{
    // A file that failed before has had its failure reported.
    if (!m_received.IsOpen() || m_received.Failed() || m_received.Flush())
        return true;
    ReportFileError(false, m_received.ErrorString());
    return false;
}

void IndFileTransfer::End()
{
    Finish(false);
}

// The host's wording decides what becomes of a download: only a message that IsCompletionMessage
// accepts lets the received file be committed.
void IndFileTransfer::EndWithMessage(const QString& message)
{
    ShowMessage(message);
    Finish(transfer::IsCompletionMessage(message));
}

void IndFileTransfer::Finish(bool complete, bool tell)
{
    CloseTransferFile();
    // A cancel, requested or sent, outweighs a completion message, and the download is then
    // discarded. The test has to come before m_cancel is reset below.
    const QString endedShort = FinishReceivedFile(complete && m_cancel == CancelState::None);
    // Taken before SetPhase overwrites it: only the DFT phases have locked the terminal and need
    // the unlock.
    const bool wasDft = m_phase == Phase::DftDownload || m_phase == Phase::DftUpload;
    SetPhase(Phase::Idle);
    m_cancel = CancelState::None;
    m_frameNotRecognised = false;
    m_dftMode = DftMode::None;
    // From here no cell can be converted, so the text of a last frame must be read before Finish
    // runs. Callers of EndWithMessage do that by passing FrameMessage() as its argument.
    m_codePage.reset();
    m_lastBlock.clear();
    if (m_terminal) {
        if (wasDft)
            m_terminal->UnlockAfterTransfer();
        m_terminal->ShowScreen();
    }
    // The window may close (and delete) itself here.
    if (TransferProgressWindow* window = m_window)
        window->TransferComplete();
    // Last: the box's loop runs with the transfer over.
    if (tell && !endedShort.isEmpty() && !Quiet())
        Ask(endedShort, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void IndFileTransfer::Cancel()
{
    if (!Active())
        return;
    // Before the host has answered the command there is no request that a cancel could answer, and
    // a second Cancel does not wait for the host again. Both end the transfer on this side at
    // once.
    if (m_phase == Phase::GetSent || m_phase == Phase::PutSent || m_cancel != CancelState::None) {
        End();
        return;
    }
    // A screen that was not recognised got no answer, so there is no pending reply to carry the
    // cancel; Clear goes out instead.
    if (m_frameNotRecognised && m_terminal) {
        m_cancel = CancelState::Sent;
        m_terminal->SendClear();
        return;
    }
    // The request waits for the host's turn: Answer sends it in reply to the next CUT frame,
    // HandleDftField after its next field.
    m_cancel = CancelState::Requested;
}

void IndFileTransfer::SendClearKey()
{
    if (Active() && m_terminal)
        m_terminal->ResetAndClear();
}

// Called after End or EndWithMessage, when the phase is already Idle. It therefore does not test
// Active(), and unlike Answer it takes no notice of m_cancel.
void IndFileTransfer::SendEnter()
{
    if (m_terminal)
        m_terminal->SendAid(kAidEnter);
}

// Gives a CUT frame its one reply. A requested cancel takes the place of Enter, and the change to
// Sent keeps it from going out again with later frames.
void IndFileTransfer::Answer()
{
    if (!m_terminal)
        return;
    if (m_cancel == CancelState::Requested) {
        m_cancel = CancelState::Sent;
        m_terminal->SendAid(kAidCancel);
    } else {
        m_terminal->SendAid(kAidEnter);
    }
}

// ---- Status ----

void IndFileTransfer::ShowStatus(const QString* text)
{
    // The window is made whenever there is none, so the first status brings it up. Without the
    // hook the transfer runs with no window. A null text refreshes the figures without a message.
    if (!m_window && m_hooks.makeProgressWindow)
        m_window = m_hooks.makeProgressWindow(*this);
    if (m_window)
        m_window->UpdateProgress(text);
}

void IndFileTransfer::ShowMessage(const QString& text)
{
    m_message = text;
    if (m_hooks.statusMessage)
        m_hooks.statusMessage(text);
    ShowStatus(&text);
}

void IndFileTransfer::ReportFileError(bool reading, const QString& why)
{
    const QString text = FormatString(
        LoadResourceString(sessiontext::TransferFileError), SessionNumber(),
        reading ? QStringLiteral("reading") : QStringLiteral("writing"), m_request.pcFile, why);
    // The first failure is the one kept; a quiet transfer's caller reports it.
    if (m_error.isEmpty())
        m_error = text;
    if (!Quiet())
        Ask(text, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    // Tested after the box has closed, since its loop may have seen the transfer end or be
    // cancelled. A cancel already requested or sent is left as it is.
    if (Active() && m_cancel == CancelState::None)
        m_cancel = CancelState::Requested;
}

// ---- Text conversion ----

std::uint8_t IndFileTransfer::PcToTransfer(std::uint8_t byte) const
{
    // Two steps: the code page turns the PC byte into a host code, then the transfer table turns
    // that into the byte that travels. TransferToPc undoes them in the opposite order.
    return TransferTextTable::HostToTransfer(m_codePage->GetTextToHostTable()[byte]);
}

std::uint8_t IndFileTransfer::TransferToPc(std::uint8_t byte) const
{
    return m_codePage->GetHostToTextTable()[TransferTextTable::TransferToHost(byte)];
}

// m_bytes rises only once the file has taken the bytes. With gathered, as DFT uses it, they may
// stay in the buffer until FlushReceived runs at the host's Close, so a failure can show up that
// late.
bool IndFileTransfer::WritePc(const char* bytes, qsizetype count, bool gathered)
{
    if (count <= 0)
        return true;
    // Once the file refused bytes the failure is reported; what follows is not written.
    if (m_received.Failed())
        return false;
    // A CUT frame's bytes are flushed at once: a frame the file does not take fails now.
    if (!m_received.Write(bytes, count) || (!gathered && !m_received.Flush())) {
        ReportFileError(false, m_received.ErrorString());
        return false;
    }
    m_bytes += count;
    return true;
}

// ---- DFT ----

bool IndFileTransfer::HandleDftField(std::span<const std::uint8_t> field)
{
    const int type = DftRecords::Type(field);
    if (!m_terminal || type < 0)
        return false;
    if (!Active()) {
        // The host closes the message it sent after the transfer ended: the Close is answered.
        if (type != DftRecords::Close || !m_closePending)
            return false;
        m_closePending = false;
        m_terminal->SendDftRecord(DftRecords::Reply(DftRecords::Close));
        return true;
    }
    // The first file transfer field after the command settles on DFT, whatever its type. Finish
    // releases the lock taken here.
    if (m_phase == Phase::GetSent || m_phase == Phase::PutSent) {
        SetPhase(m_phase == Phase::GetSent ? Phase::DftDownload : Phase::DftUpload);
        m_dftMode = DftMode::None;
        m_terminal->LockForTransfer();
    }
    // In a CUT phase the field counts as handled but has no effect.
    if (m_phase != Phase::DftDownload && m_phase != Phase::DftUpload)
        return true;

    switch (type) {
    case DftRecords::Open: {
        const DftRecords::OpenParameters open = DftRecords::ParseOpen(field);
        // An Open can only lower the size: with 8192 in force, one that names 16384 changes
        // nothing. The host's figure is raised to the minimum first, so the result stays within
        // the limits set in Start.
        if (open.bufferSize > 0)
            m_bufferSize = std::min(m_bufferSize, std::max(open.bufferSize, kMinimumBufferSize));
        m_dftMode = open.mode == DftRecords::OpenMode::Data      ? DftMode::Data
                    : open.mode == DftRecords::OpenMode::Message ? DftMode::Message
                                                                 : DftMode::None;
        m_terminal->SendDftRecord(DftRecords::Reply(DftRecords::Open));
        break;
    }
    case DftRecords::Close:
        // An upload's file closes; what a download received waits for the host's last word, all
        // of it in the file: a file that does not take it has the cancel answer the Close.
        CloseTransferFile();
        m_dftMode = DftMode::None;
        if (!FlushReceived())
            break;
        m_terminal->SendDftRecord(DftRecords::Reply(DftRecords::Close));
        break;
    case DftRecords::Get:
        if (m_phase == Phase::DftUpload)
            SendDftData();
        break;
    case DftRecords::Insert: {
        if (!DftRecords::InsertHasData(field))
            break;
        const std::span<const std::uint8_t> data = DftRecords::InsertData(field);
        if (m_phase == Phase::DftDownload && m_dftMode == DftMode::Data) {
            // The acknowledgement leaves first: the host's next block is on its way while the
            // file takes this one. A file that refuses the bytes has the cancel follow, as it
            // does for bytes that waited in the buffer. A send that ended the transfer (the
            // connection gone) leaves nothing to write.
            ++m_blocks;
            m_terminal->SendDftRecord(DftRecords::DataAcknowledgement(m_blocks));
            if (m_phase != Phase::DftDownload)
                return true;
            WriteDftData(data);
            ShowStatus(nullptr);
        } else if (m_dftMode == DftMode::Message || m_phase == Phase::DftUpload) {
            // During an upload the host has no file data to insert, so there an Insert is read as
            // its message whatever mode the Open named.
            const QString message = DftRecords::MessageText(data);
            m_terminal->SendDftRecord(DftRecords::DataAcknowledgement(1));
            // Must be read before EndWithMessage, because Finish puts m_dftMode back to None. The
            // flag lets the Close that follows the message be answered once although the transfer
            // is over.
            m_closePending = m_dftMode == DftMode::Message;
            EndWithMessage(message);
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Here a cancel follows the reply to the request, or stands in for it when reading or flushing
    // the file failed. m_terminal is tested again because a send above may have led to
    // Attach(nullptr).
    if (m_cancel == CancelState::Requested && m_terminal) {
        m_cancel = CancelState::Sent;
        m_terminal->SendAid(kAidCancel);
    }
    return true;
}

void IndFileTransfer::SendDftData()
{
    // The position is set anew for each block, since the previous read may have fetched more bytes
    // than were sent.
    if (!m_file.isOpen() || !m_file.seek(m_bytes)) {
        ReportFileError(true, m_file.errorString());
        return;
    }
    const QByteArray read = m_file.read(m_bufferSize);
    // An empty read without a file error is the end of the file; an empty file gets here at the
    // first Get.
    if (read.isEmpty()) {
        if (m_file.error() != QFileDevice::NoError) {
            ReportFileError(true, m_file.errorString());
            return;
        }
        m_terminal->SendDftRecord(DftRecords::EndOfFile());
        return;
    }
    // A buffer of 8192 leaves 8175 bytes for data. The read above may bring 8192; bytes that do
    // not fit are not counted in taken and are read again for the next block.
    const int room = m_bufferSize - DftRecords::kGetOverhead;
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(room));
    int taken = 0;
    for (const char c : read) {
        const std::uint8_t byte = std::uint8_t(c);
        if (int(out.size()) >= room)
            break;
        if (Ascii()) {
            // Example with room for 8175 bytes: a run of lone LFs gives 4087 pairs, 8174 bytes;
            // one more pair would need 8176, so that LF waits. m_lastPcByte outlives the block, so
            // an LF that opens a block after a CR closed the previous one gets no second CR.
            if (Crlf() && byte == '\n' && m_lastPcByte != '\r') {
                // The CR goes in only together with its LF; else the LF begins the next block.
                if (int(out.size()) + 2 > room)
                    break;
                out.push_back(PcToTransfer('\r'));
            }
            out.push_back(PcToTransfer(byte));
        } else {
            out.push_back(byte);
        }
        m_lastPcByte = byte;
        ++taken;
    }
    // PC bytes are counted, not bytes sent: an inserted CR must not move the offset that the next
    // seek uses.
    m_bytes += taken;
    ++m_blocks;
    m_terminal->SendDftRecord(DftRecords::GetData(m_blocks, out));
    ShowStatus(nullptr);
}

void IndFileTransfer::WriteDftData(std::span<const std::uint8_t> data)
{
    if (!Ascii()) {
        WritePc(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()), true);
        return;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(data.size()));
    for (const std::uint8_t byte : data)
        bytes.append(char(TransferToPc(byte)));
    // The mark is looked for in the data as it arrived, before conversion. bytes holds one byte
    // for each data byte, so chopping one removes just the mark. back() needs the test for empty
    // data before it.
    if (Crlf() && !data.empty() && data.back() == kEndOfText)
        bytes.chop(1);
    WritePc(bytes.constData(), bytes.size(), true);
}

// ---- CUT ----

char IndFileTransfer::CellText(int address) const
{
    // Zero stands for a cell that can match no frame character: off the screen, a field attribute,
    // or a character outside ASCII.
    if (!m_terminal || address >= m_terminal->ScreenSize() || m_terminal->IsFieldAttribute(address))
        return 0;
    const char16_t character = m_codePage->FromHost(m_terminal->CellCode(address));
    return character < 0x80 ? char(character) : 0;
}

std::uint8_t IndFileTransfer::HostCode(char character) const
{
    return std::uint8_t(m_codePage->ToHost(char32_t(std::uint8_t(character))));
}

QString IndFileTransfer::FrameMessage() const
{
    QString text;
    const int size = m_terminal ? m_terminal->ScreenSize() : 0;
    // Cells 0 to 3 hold the frame's control characters, so the message starts at cell 4. Attribute
    // cells are skipped without a blank in their place, and a screen without "$" is read to its
    // end.
    for (int address = kChecksumCell; address < size; ++address) {
        if (m_terminal->IsFieldAttribute(address))
            continue;
        const char16_t character = m_codePage->FromHost(m_terminal->CellCode(address));
        if (character == u'$')
            break;
        text.append(QChar(character));
    }
    return text.trimmed();
}

void IndFileTransfer::HostWrite()
{
    if (!m_terminal)
        return;
    switch (m_phase) {
    case Phase::GetSent: CutStart(true); break;
    case Phase::PutSent: CutStart(false); break;
    case Phase::CutDownload: CutReceiveStep(); break;
    case Phase::CutUpload: CutCheckFrame(); break;
    case Phase::DftDownload:
    case Phase::DftUpload:
        // The host may end a DFT transfer with a message on the screen: a "C" in the first cell
        // leads to the closing branch of CutCheckFrame. Another screen is shown to the user, and a
        // Cancel from then on sends Clear.
        if (CellText(0) == 'C') {
            CutCheckFrame();
        } else {
            m_terminal->ShowScreen();
            m_frameNotRecognised = true;
        }
        break;
    case Phase::Idle: break;
    }
}

void IndFileTransfer::CutStart(bool download)
{
    ShowStatus(nullptr);
    // "Caaa" starts the transfer and "Caam" brings a message that ends it. A screen with neither
    // leaves the phase alone, so the next host write is tested again.
    const bool control = CellText(0) == 'C' && CellText(1) == 'a' && CellText(2) == 'a';
    if (control && CellText(3) == 'a') {
        m_frameNotRecognised = false;
        if (download) {
            SetPhase(Phase::CutDownload);
            // The set in force until the first selector arrives.
            m_cutSet = CutCodec::kSetDisplay;
        } else {
            SetPhase(Phase::CutUpload);
            m_cutSet = CutCodec::kNoSet;
        }
        Answer();
    } else if (control && CellText(3) == 'm') {
        // The transfer ends before the Enter goes out, so a screen the host writes in reply finds
        // the phase Idle and is not taken for a frame.
        EndWithMessage(FrameMessage());
        SendEnter();
    } else if (m_cancel != CancelState::None) {
        End();
        SendEnter();
    }
}

void IndFileTransfer::CutReceiveStep()
{
    const char frame = CellText(0);
    if (frame == 'C') {
        EndWithMessage(FrameMessage());
        SendEnter();
        return;
    }
    if (frame != 'A') {
        m_terminal->ShowScreen();
        m_frameNotRecognised = true;
        return;
    }
    m_frameNotRecognised = false;
    QByteArray bytes;
    const int size = m_terminal->ScreenSize();
    // Once the end mark has been seen, later frames are still counted and answered, but nothing in
    // them is decoded.
    for (int address = kDownloadDataCell; address < size && !m_cutEnded; ++address) {
        if (m_terminal->IsFieldAttribute(address))
            break;
        const std::uint8_t code = m_terminal->CellCode(address);
        // An empty cell ends the frame's data, as does a field attribute.
        if (code == 0)
            break;
        const char shown = CellText(address);
        // A selector yields no byte. It stays in force in m_cutSet until the next one, across
        // frames too.
        if (CutCodec::IsSelector(shown)) {
            m_cutSet = shown;
            continue;
        }
        // In this set the character marks the end of the file and must not be decoded into a data
        // byte.
        if (m_cutSet == CutCodec::kSetControl && shown == CutCodec::kEndOfFile)
            continue;
        const int decoded = CutCodec::Decode(m_cutSet, code);
        // max turns the -1 of an unknown set into 0, so the conversion to a byte cannot wrap.
        std::uint8_t byte = std::uint8_t(std::max(decoded, 0));
        if (Ascii()) {
            byte = TransferToPc(byte);
            // For CR, LF, 0x1A the first two are in m_previous when the mark arrives: they stay in
            // the file, while the mark and what follows are dropped. A 0x1A elsewhere is data.
            // m_previous is kept between frames, so the three may be split over two.
            if (Crlf() && byte == kEndOfText && m_previous[0] == '\r' && m_previous[1] == '\n') {
                m_cutEnded = true;
                break;
            }
        }
        m_previous[0] = m_previous[1];
        m_previous[1] = byte;
        bytes.append(char(byte));
    }
    // Written before the answer: if the file refuses the frame, the cancel requested by
    // ReportFileError goes out in Answer instead of the Enter that would ask for more.
    WritePc(bytes.constData(), bytes.size(), false);
    ++m_blocks;
    ShowStatus(nullptr);
    Answer();
}

void IndFileTransfer::CutCheckFrame()
{
    switch (CellText(0)) {
    case 'B':
        m_frameNotRecognised = false;
        SendCutBlock(false);
        break;
    case '<':
        m_frameNotRecognised = false;
        SendCutBlock(true);
        break;
    case 'C':
        EndWithMessage(FrameMessage());
        SendEnter();
        break;
    default:
        m_terminal->ShowScreen();
        m_frameNotRecognised = true;
        break;
    }
}

void IndFileTransfer::SendCutBlock(bool resend)
{
    const int size = m_terminal->ScreenSize();
    // The block ends before the last cell of the buffer; a screen too small for one is no frame.
    const int limit = size - 1;
    if (limit <= kUploadDataCell + 2) {
        m_terminal->ShowScreen();
        m_frameNotRecognised = true;
        return;
    }
    // On a 3270 the modified bit is what makes the Enter return the field's cells to the host.
    m_terminal->AddAttributeBits(1, kReadFieldBits);

    // A resend puts the kept block back on the screen as it was; m_bytes and m_blocks already
    // count it and must not move. With no block kept, a new one is built.
    if (resend && !m_lastBlock.empty()) {
        if (m_hooks.statusMessage)
            m_hooks.statusMessage(FormatString(LoadResourceString(sessiontext::TransferResending),
                                               m_request.pcFile, long(m_blocks)));
    } else {
        std::vector<std::uint8_t> cells;
        // Each block starts with no set, so its first byte brings a selector and the block can be
        // read without the one before. Two bytes of the same set take three cells; a third from
        // another set takes two more.
        char set = CutCodec::kNoSet;
        const auto put = [&](std::uint8_t byte, std::vector<std::uint8_t>& into, char& current) {
            const char wanted = CutCodec::SetOf(byte);
            if (wanted != current) {
                into.push_back(HostCode(wanted));
                current = wanted;
            }
            into.push_back(CutCodec::DisplayOf(byte));
        };
        // A screen of 1920 cells has a limit of 1919 and room for 1912 cells of data and
        // selectors.
        const int room = limit - kUploadDataCell;
        QByteArray read;
        if (m_file.isOpen() && m_file.seek(m_bytes))
            read = m_file.read(kCutBlockBytes);
        if (read.isEmpty() && m_file.error() != QFileDevice::NoError) {
            ReportFileError(true, m_file.errorString());
            return;
        }
        int taken = 0;
        std::uint8_t last = m_lastPcByte;
        for (const char c : read) {
            const std::uint8_t byte = std::uint8_t(c);
            // This byte's cells, with a CR before a lone LF, go in whole or wait for the next block.
            std::vector<std::uint8_t> piece;
            // A copy, so that a piece that does not fit leaves the block's current set unchanged,
            // just as it leaves cells unchanged.
            char pieceSet = set;
            if (Ascii()) {
                if (Crlf() && byte == '\n' && last != '\r')
                    put(PcToTransfer('\r'), piece, pieceSet);
                put(PcToTransfer(byte), piece, pieceSet);
            } else {
                put(byte, piece, pieceSet);
            }
            if (int(cells.size() + piece.size()) > room)
                break;
            cells.insert(cells.end(), piece.begin(), piece.end());
            set = pieceSet;
            last = byte;
            ++taken;
        }
        // Nothing is left to send: the block is the two end-of-file cells. taken stays 0, so a
        // further request from the host builds the same block again.
        if (read.isEmpty()) {
            cells = {HostCode(CutCodec::kSetControl), HostCode(CutCodec::kEndOfFile)};
        }
        m_lastPcByte = last;
        // Only bytes whose cells went in are counted; the rest of the read is fetched again from
        // this offset.
        m_bytes += taken;
        ++m_blocks;
        unsigned checksum = 0;
        // The checksum runs over the host codes as they stand in the cells, selectors included;
        // its low six bits pick the character.
        for (const std::uint8_t code : cells)
            checksum ^= code;
        // The length is written as two digits in base 64: 200 cells give 3 and 8, a full 1912 give
        // 29 and 56.
        const int count = int(cells.size());
        m_lastBlock = {HostCode(CutCodec::ChecksumCharacter(checksum)),
                       HostCode(CutCodec::ChecksumCharacter(unsigned(count / 64))),
                       HostCode(CutCodec::ChecksumCharacter(unsigned(count % 64)))};
        m_lastBlock.insert(m_lastBlock.end(), cells.begin(), cells.end());
    }
    // The checksum lands in cell 4, the two length digits in 5 and 6, and the data from cell 7 on.
    // The limit keeps the last cell of the screen untouched.
    for (std::size_t i = 0; i < m_lastBlock.size() && kChecksumCell + int(i) < limit; ++i)
        m_terminal->SetCellCode(kChecksumCell + int(i), m_lastBlock[i]);
    ShowStatus(nullptr);
    Answer();
}
