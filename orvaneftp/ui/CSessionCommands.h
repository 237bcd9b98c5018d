#pragma once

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
    static constexpr uint32_t kNew = 30024;
    static constexpr uint32_t kOpen = 30025;
    static constexpr uint32_t kSave = 30026;
    static constexpr uint32_t kSaveAs = 30027;
    static constexpr uint32_t kConnect = 32865;
    static constexpr uint32_t kDisconnect = 32774;
    static constexpr uint32_t kReconnect = 32772;
    static constexpr uint32_t kClose = 32775;
    static constexpr uint32_t kProperties = 32847;
    static constexpr uint32_t kRunScript = 32840;
    static constexpr uint32_t kCommand = 32846;
    static constexpr uint32_t kStop = 32821;
    static constexpr uint32_t kQueues = 32845;
    static constexpr uint32_t kUpload = 32797;
    static constexpr uint32_t kDownload = 32798;
    static constexpr uint32_t kModeText = 32805;
    static constexpr uint32_t kModeAuto = 32837;
    static constexpr uint32_t kModeBinary = 32806;
    static constexpr uint32_t kPassive = 32868;
    static constexpr uint32_t kSynchronize = 32873;
    static constexpr uint32_t kHelpTopics = 57667;

    CSessionCommands(COrvaneftpApp& app, CFtpDoc& doc, QWidget* parent)
        : m_app(app), m_doc(doc), m_parent(parent)
    {
    }

    // Connect (title 60446, the last session preset) or New (title 60475, no preset). True when
    // the user connected.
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
