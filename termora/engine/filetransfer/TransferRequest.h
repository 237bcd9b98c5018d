#pragma once
// TransferRequest: one IND$FILE transfer as the file transfer dialog, WinHLLAPI Send File and
// Receive File, and the script's "filetransfer" command ask for it. The session fills what the
// caller leaves empty from its profile (program, code page) and starts the transfer with it.

#include <QString>
#include <cstdint>

namespace transfer {

// Option bits of a transfer (the profile's FileTransferFlags, with the direction and quiet bits
// of this one transfer).
enum OptionBit : std::uint8_t {
    Download = 0x80,   // host to PC (GET); clear: PC to host (PUT)
    Ascii = 0x40,      // text: through the code page and the translation table
    Crlf = 0x20,       // line ends CR LF on the PC
    NoTrunc = 0x10,    // NOTRUNC (for CICS: BLANK)
    Append = 0x08,     // append to the host file (PUT)
    Quiet = 0x04,      // no message boxes (scripts, WinHLLAPI)
    ScreenImage = 0x02, // CUT mode (screen frames); clear: DFT (structured fields)
    KeepProgress = 0x01, // keep the progress window open at the end
};

enum class HostSystem : int { VmCms = 0, MvsTso = 1, Cics = 2 };
// Downloads: what happens to an existing PC file.
enum class PcFileMode : int { Replace = 0, Append = 1, Prompt = 2 };
// Uploads: the record format named in the command.
enum class RecordFormat : int { Default = 0, Fixed = 1, Variable = 2, Undefined = 3 };

// The answer of a start: started, or why not.
enum class StartResult : int {
    Started = 0,
    ReplaceDeclined = -1,
    PcFileNotFound = -2,
    PcFileError = -3,
    CommandRefused = -4,  // the command could not be typed (keyboard locked, protected field)
    Busy = -5,            // a transfer already runs in this session
    NotAvailable = -6,    // the session's family has no file transfer (not a 3270 display)
};

// Whether a transfer program's closing message says that the file was transferred: IND$FILE's
// TRANS03 ("File transfer complete") and TRANS04 (complete with records segmented), or, from a
// program without those numbers, a transfer complete that was not cancelled.
inline bool IsCompletionMessage(const QString& message)
{
    const QString text = message.trimmed();
    if (text.startsWith(u"TRANS", Qt::CaseInsensitive) && text.size() >= 7 && text[5].isDigit()
        && text[6].isDigit())
        return text.mid(5, 2) == u"03" || text.mid(5, 2) == u"04";
    return text.contains(u"transfer complete", Qt::CaseInsensitive)
        && !text.contains(u"cancel", Qt::CaseInsensitive);
}

} // namespace transfer

struct TransferRequest
{
    QString pcFile;
    QString hostFile;
    // Text appended to the command's options (the profile's FileTransferOptions, the extra words
    // of a WinHLLAPI string, the script's Options).
    QString options;
    // The transfer code page file; empty: the profile's (and without one the default code page).
    QString codePageFile;
    // The host command; empty: the profile's FileTransferProgram ("IND$FILE" by default).
    QString program;
    std::uint8_t flags = transfer::Ascii | transfer::Crlf;
    transfer::HostSystem hostSystem = transfer::HostSystem::VmCms;
    transfer::PcFileMode pcFileMode = transfer::PcFileMode::Replace;
    transfer::RecordFormat recordFormat = transfer::RecordFormat::Default;
    int lrecl = 0;     // 0: not sent
    int blksize = 0;   // 0: not sent
    // Bytes per DFT block; the host's Open may lower it. 0: the profile's buffer size.
    int bufferSize = 0;
    // Take the host system, record format, LRECL and BLKSIZE from the session's profile (a
    // WinHLLAPI string names none of them).
    bool hostSettingsFromProfile = false;

    bool IsDownload() const { return (flags & transfer::Download) != 0; }
};
