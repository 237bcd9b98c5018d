#pragma once

#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QString>

#include <cstdint>

class CFtpDoc;
class COrvaneftpApp;
class QWidget;

// The session commands of the menus and the toolbar that ask the user first or choose a file:
// Connect and New (the Connect dialog on a free slot), Open (a session file), Save and Save As,
// Properties (the session properties sheet), Run Script, Command (Send Command), Stop (with the
// running script), Close and Queues; and closing the window, which asks per connected session.
class CSessionCommands
{
public:
    static constexpr uint32_t kNew = ftpcommand::HostNew;
    static constexpr uint32_t kOpen = ftpcommand::HostOpen;
    static constexpr uint32_t kSave = ftpcommand::HostSave;
    static constexpr uint32_t kSaveAs = ftpcommand::HostSaveAs;
    static constexpr uint32_t kConnect = ftpcommand::HostConnect;
    static constexpr uint32_t kDisconnect = ftpcommand::HostDisconnect;
    static constexpr uint32_t kReconnect = ftpcommand::HostReconnect;
    static constexpr uint32_t kClose = ftpcommand::HostClose;
    static constexpr uint32_t kProperties = ftpcommand::HostProperties;
    static constexpr uint32_t kRunScript = ftpcommand::HostRunScript;
    static constexpr uint32_t kCommand = ftpcommand::ActionCommand;
    static constexpr uint32_t kStop = ftpcommand::ActionStop;
    static constexpr uint32_t kQueues = ftpcommand::HostQueues;
    static constexpr uint32_t kUpload = ftpcommand::ActionUpload;
    static constexpr uint32_t kDownload = ftpcommand::ActionDownload;
    static constexpr uint32_t kModeText = ftpcommand::ActionModeText;
    static constexpr uint32_t kModeAuto = ftpcommand::ActionModeAuto;
    static constexpr uint32_t kModeBinary = ftpcommand::ActionModeBinary;
    static constexpr uint32_t kPassive = ftpcommand::ActionPasv;
    static constexpr uint32_t kSynchronize = ftpcommand::ViewSynchronise;
    static constexpr uint32_t kHelpTopics = ftpcommand::HelpTopics;

    CSessionCommands(COrvaneftpApp& app, CFtpDoc& doc, QWidget* parent)
        : m_app(app), m_doc(doc), m_parent(parent)
    {
    }

    // Connect (title ftpuitext::ConnectToHost, the last session preset) or New (title
    // ftpuitext::NewSessionSetup, no preset). True when the user connected.
    bool ShowConnectDialog(uint16_t titleId, const QString& preset);
    bool Connect();
    bool New();
    // A session file chosen in the Sessions folder, read into a free slot and connected.
    bool Open();
    // The active session into its file; with the dialog (Save As), or when it has no file yet,
    // the file is chosen first. False when nothing was written.
    bool Save(bool withDialog);
    void Properties();
    // A script file chosen in the Scripts folder, run on the active slot.
    bool RunScript();
    void SendCommand();
    // Drops a running deletion, stops the request and offers to cancel the running script.
    void Stop();
    // True when no script runs on the slot or the user let it be cancelled.
    bool StopScript(int slot);
    void Close();
    void Queues();
    bool CanConnect() const;
    bool ActiveInUse() const;
    bool ActiveChanged() const;
    bool ActiveConnected() const;
    bool ActiveBusy() const;
    bool ActiveScriptRuns() const;
    // Closing the window: every connected session asked for, its script and queue ended, QUIT
    // sent and a changed session offered for saving. False when the user kept the window open.
    bool CanCloseFrame();

private:
    // A file chosen in a file dialog (empty when cancelled); filter in the "text|pattern|...||"
    // form of the string table.
    QString ChooseFile(bool save, const QString& caption, const QString& folder,
                       const QString& name, const QString& filter, const QString& suffix);

    COrvaneftpApp& m_app;
    CFtpDoc& m_doc;
    QWidget* m_parent;
};
