#pragma once

#include "orvaneftp/engine/protocol/FtpListingCache.h"
#include "orvaneftp/engine/protocol/FtpViewHint.h"
#include "platform/MessageWindow.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <openssl/types.h>

class CFtpPersistentSession;

// What an FTP session needs from the program around it: the main window its messages go to, the
// TLS client contexts, its listing cache, the host-type look-ups, the text-mode extensions, the parent-process channel,
// the prompts and the document's view updates. The application implements it; tests give their
// own. Every operation has a harmless default so that a test overrides only what it watches.
class FtpSessionServices
{
public:
    virtual ~FtpSessionServices() = default;

    // The window that receives WM_USER (request ended), WM_USER+1 (log line), WM_USER+5 (socket
    // work) and WM_USER+7 (request started); 0 when there is none.
    virtual platform::WindowHandle MainWindow() { return 0; }

    // The client context of a TLS mode (1-3 TLS 1.0, 4 TLS 1.1, 5 TLS 1.2, 6 any version); null
    // when the mode has none or it cannot be made.
    virtual SSL_CTX* TlsContext(uint32_t /*tlsMode*/) { return nullptr; }

    // Host-type table look-ups: the first entry whose name is a prefix of the text, or that
    // occurs in the text, without regard to case; -1 when none.
    virtual int32_t FindHostTypeByName(const QString& /*text*/) { return -1; }
    virtual int32_t FindHostTypeInText(const QString& /*text*/) { return -1; }

    // The listing cache of a session (given when the session gets its services), which reads its
    // listings into entries by the host-type table; none leaves the listings as text.
    virtual std::unique_ptr<FtpListingCache> MakeListingCache(CFtpPersistentSession& /*session*/)
    {
        return nullptr;
    }

    // Whether a file extension is transferred as text in automatic mode.
    virtual bool IsTextExtension(const QString& /*extension*/) { return false; }

    // The FTP proxy of the computer's settings for a connection to the target host, when one is
    // configured and the host is not excluded from it. A setting that names no FTP proxy (an
    // http:// one) is not used: `note` then says so, for the log.
    virtual bool SystemFtpProxy(const QString& /*targetHost*/, QString& /*host*/, uint16_t& /*port*/,
                                QString& /*note*/)
    {
        return false;
    }

    // The parent-process channel: whether one is open, and its next line.
    virtual bool HasParentChannel() { return false; }
    virtual QString ReadFromParent() { return QString(); }

    // Asks the user for a user name or password (secret); false when cancelled.
    virtual bool PromptText(const QString& /*caption*/, const QString& /*prompt*/, bool /*secret*/,
                            QString& /*answer*/)
    {
        return false;
    }

    // Whether a question can reach the user now (a window is shown); a program started hidden
    // for a parent answers no, and the questions only a user could answer are refused.
    virtual bool CanAskUser() { return true; }

    // The server's certificate failed verification (verifyResult): true when the user accepts
    // it all the same.
    virtual bool ConfirmCertificate(SSL* /*tls*/, long /*verifyResult*/) { return false; }

    // A warning for the user (unknown system type).
    virtual void ShowWarning(const QString& /*text*/) {}

    // The document updates its views with a hint for the slot.
    virtual void UpdateViews(FtpViewHint /*hint*/, uint32_t /*slot*/) {}

    // An upload started into the folder: its cached folder description is stale.
    virtual void DropFolderDescription(const QString& /*folder*/) {}

    // The connect-at-start-up option changed for the session file.
    virtual void ConnectAtStartupChanged(const QString& /*filePath*/, bool /*off*/) {}

    // A new local filter: the local list is refreshed.
    virtual void LocalFilterChanged() {}

    // The folder of the session files, ending in '/'; empty when there is none.
    virtual QString SessionsFolder() { return QString(); }

    // Whether session files may keep passwords.
    virtual bool SavePasswordAllowed() { return true; }

    // A session file could not be opened (0xF101), created (0xF100) or written (0xF102); the
    // system's cause when one is known.
    virtual void ReportSessionFileError(uint32_t /*prompt*/, const QString& /*path*/,
                                        const QString& /*cause*/ = QString())
    {
    }

    // One block a connection sent ('>') or received ('<'), for the program's socket trace.
    virtual void TraceSocketData(char /*direction*/, int /*socket*/, const char* /*data*/,
                                 int /*length*/)
    {
    }

    // A line of the session's debug trace (state changes); dropped unless the program traces.
    virtual void Trace(const QString& /*text*/) {}
};
