/*
 * Runs the session commands of menus and toolbar against the document's slots, asking the user
 * through modal dialogs on the way. Commands that need a session give up quietly when the active
 * slot is not in use; those that need a free slot check for one first. Connect and New share one
 * dialog path, Open and Save share one file chooser, and the chosen session then goes to the
 * document, which connects it or submits requests to it. CanCloseFrame walks the slots and takes
 * them down one after another, pumping events while a queue or a connection ends.
 */
#include "orvaneftp/ui/CSessionCommands.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/commands/FtpCommandSide.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/ui/CHostPropertySheet.h"
#include "orvaneftp/ui/CInitialHostDialog.h"
#include "orvaneftp/ui/CSendCmd.h"
#include "orvaneftp/ui/CViewQueuesDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>

bool CSessionCommands::CanConnect() const
{
    return m_doc.HasFreeSlot();
}

// The sign test has to come first: a negative active slot means that none is active, and it must
// not reach InUse. The queries for changed, connected and busy put this one in front, so they
// touch Session() just for a slot in use.
bool CSessionCommands::ActiveInUse() const
{
    return m_doc.ActiveSlot() >= 0 && m_doc.InUse(m_doc.ActiveSlot());
}

bool CSessionCommands::ActiveChanged() const
{
    return ActiveInUse() && m_doc.Session(m_doc.ActiveSlot()).IsChanged();
}

bool CSessionCommands::ActiveConnected() const
{
    return ActiveInUse() && m_doc.Session(m_doc.ActiveSlot()).m_control.HasSocket();
}

bool CSessionCommands::ActiveBusy() const
{
    return ActiveInUse() && m_doc.Session(m_doc.ActiveSlot()).IsBusy();
}

// Asks by slot number alone, without the in-use test of the other queries, so a script also counts
// on a slot that holds no session.
bool CSessionCommands::ActiveScriptRuns() const
{
    return m_doc.ActiveSlot() >= 0 && m_doc.CommandSide().ScriptRunning(m_doc.ActiveSlot());
}

QString CSessionCommands::ChooseFile(bool save, const QString& caption, const QString& folder,
                                     const QString& name, const QString& filter,
                                     const QString& suffix)
{
    // "text|pattern|text|pattern||": the texts are the dialog's filters; "*.*" is every file.
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    // Qt takes the patterns from the parentheses inside a filter text, so the separate pattern
    // parts are dropped. "A (*.a)|*.a|B (*.b)|*.b||" splits into four parts, and the step of two
    // keeps "A (*.a)" and "B (*.b)". A text without its pattern in parentheses would lose it here.
    QStringList filters;
    for (qsizetype index = 0; index < parts.size(); index += 2)
        filters << QString(parts[index]).replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    QFileDialog dialog(m_parent, caption, folder);
    dialog.setObjectName(save ? QStringLiteral("SaveSessionDialog") : QStringLiteral("OpenFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    // Added by the dialog when the typed name has no suffix of its own.
    dialog.setDefaultSuffix(suffix);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening insists on a file that does.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!name.isEmpty())
        dialog.selectFile(name);
    // An accepted dialog without a selection is treated like a cancelled one, so callers have just
    // the empty string to test.
    if (platform::runModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool CSessionCommands::Open()
{
    // Tested before the dialog, so the user is not asked for a file that no slot could take.
    if (!CanConnect())
        return false;
    const QString path = ChooseFile(false, QString(), m_app.SessionsFolder(), QString(),
                                    LoadResourceString(ftptext::SessionFileFilter), QStringLiteral("fps"));
    if (path.isEmpty() || !m_doc.OnOpenDocument(path))
        return false;
    // The active slot is read after the document was opened: this line relies on OnOpenDocument
    // having made the loaded session's slot the active one.
    m_doc.ConnectSession(m_doc.Session(m_doc.ActiveSlot()), false);
    return true;
}

bool CSessionCommands::Save(bool withDialog)
{
    if (!ActiveInUse())
        return false;
    // Slot and session are fixed before the dialog runs its own event loop, so the steps after it
    // work on the session the command was given for.
    const int slot = m_doc.ActiveSlot();
    CFtpPersistentSession& session = m_doc.Session(slot);
    if (withDialog || session.FilePath().isEmpty()) {
        const QString path = ChooseFile(true, QString(), m_app.SessionsFolder(), session.Profile().name,
                                        LoadResourceString(ftptext::SessionFileFilter), QStringLiteral("fps"));
        if (path.isEmpty())
            return false;
        const QString fileName = QFileInfo(path).fileName();
        // The session is named after its file without the last suffix: "site.fps" gives "site" and
        // "a.b.fps" gives "a.b". A name with no dot, or with its last dot in front as in ".fps",
        // is kept whole.
        const qsizetype dot = fileName.lastIndexOf(u'.');
        session.Profile().name = dot > 0 ? fileName.left(dot) : fileName;
        // Save() below takes no path, so the new one must be in the session before it is called.
        session.SetFilePath(path);
        m_app.AddRecentSession(path, session.Profile().name);
        m_doc.UpdateTitle(slot, CFtpDoc::kHintShowSlot);
    }
    return session.Save();
}

bool CSessionCommands::RunScript()
{
    // A slot takes one script at a time, and none while its session is busy with a request.
    if (ActiveScriptRuns() || ActiveBusy() || !m_doc.HasCommandSide())
        return false;
    const QString path = ChooseFile(false, LoadResourceString(ftpuitext::SelectScriptFile), m_app.ScriptsFolder(), QString(),
                                    LoadResourceString(ftpuitext::TextTraceFilter), QStringLiteral("txt"));
    if (path.isEmpty())
        return false;
    m_doc.CommandSide().StartScript(path, m_doc.ActiveSlot());
    return true;
}

void CSessionCommands::Stop()
{
    if (!ActiveInUse())
        return;
    // The document's stop has already run when the script question appears, so declining the
    // question keeps the script but does not undo the stop. The answer is not needed here and is
    // dropped.
    m_doc.Stop();
    StopScript(m_doc.ActiveSlot());
}

bool CSessionCommands::StopScript(int slot)
{
    // An empty file name is the sign that no script runs on the slot; nothing is asked then, and
    // the caller may go on.
    const QString script = m_doc.CommandSide().ScriptFileName(slot);
    if (script.isEmpty())
        return true;
    const QString question = LoadResourceString(ftptext::CancelScriptQuestion) + QFileInfo(script).fileName() + u'?';
    if (platform::messageBox(question, QString::fromLatin1(COrvaneftpApp::kProductName),
                             platform::MB_OKCANCEL | platform::MB_ICONQUESTION, m_parent)
        != platform::IDOK)
        return false;
    m_doc.CommandSide().EndScript(slot);
    m_doc.UpdateTitle(slot, CFtpDoc::kHintShowSlot);
    return true;
}

void CSessionCommands::Close()
{
    if (ActiveInUse())
        m_doc.CloseSession(m_doc.ActiveSlot(), false);
}

// Slots are finished one at a time: questions, save offer, queue, connection, release. When the
// user refuses at slot 2, slots 0 and 1 have already been through these steps and are not brought
// back.
bool CSessionCommands::CanCloseFrame()
{
    for (int slot = 0; slot < CFtpDoc::kSlots; ++slot) {
        if (!m_doc.InUse(slot))
            continue;
        CFtpPersistentSession& session = m_doc.Session(slot);
        // Noted before the questions, whose dialogs process events; the wait further down
        // therefore looks at the socket again instead of trusting this value.
        const bool connected = session.m_control.HasSocket();
        const bool transferring = m_doc.CommandSide().QueueRunning(slot);
        // With a parent channel, the transfer, connection and script questions are skipped; the
        // offer to save below is still made.
        if (!m_app.HasParentChannel()) {
            // A running transfer is told, with what becomes of its file.
            QString question;
            // The transfer question takes precedence, so a transferring session is not also asked
            // about its connection. A connected session without a name and without a transfer gets
            // neither question.
            if (transferring)
                question = QStringLiteral("A file transfer is running on %1. Exiting stops it: the file being "
                                          "copied is left unfinished (a download keeps what has arrived in a "
                                          "part file beside its target, which stays as it was), and the "
                                          "transfer can be taken up again later. Exit anyway?")
                               .arg(session.Profile().name.isEmpty() ? session.Profile().host
                                                                      : session.Profile().name);
            else if (!session.Profile().name.isEmpty() && connected)
                question = LoadResourceString(ftptext::CloseConnectionQuestion) + session.Profile().name + u'?';
            if (!question.isEmpty()) {
                if (platform::messageBox(question, QString::fromLatin1(COrvaneftpApp::kProductName),
                                         platform::MB_OKCANCEL | platform::MB_ICONQUESTION,
                                         m_parent)
                    != platform::IDOK)
                    return false;
            }
            if (!StopScript(slot)) {
                // The script goes on where it waited.
                m_doc.CommandSide().Continue(slot, session.Result());
                return false;
            }
        }
        // A changed session is offered for saving before its connection closes: a save that
        // failed keeps the program, the session, its changes and its connection.
        if (!m_doc.OfferToSave(slot))
            return false;
        // A running transfer ends; its queue file keeps the place for a restart and the files
        // already written stay where they are.
        if (m_doc.CommandSide().QueueRunning(slot)) {
            m_doc.CommandSide().StopQueue(slot);
            // StopQueue may return before the queue has ended, so events are processed while
            // waiting. The bound keeps a queue that does not end from blocking the exit: 200
            // passes with a 25 ms sleep are at least 5 seconds, plus the time spent on events.
            for (int pass = 0; pass < 200 && m_doc.CommandSide().QueueRunning(slot); ++pass) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                QThread::msleep(25);
            }
        }
        if (connected) {
            m_doc.SubmitRequest(session, CFtpRequest(FtpRequestType::kClose), true);
            // The close request needs events to be processed before the socket goes away. Waiting
            // ends with the socket, or after 60 passes of at least 50 ms, about 3 seconds or more,
            // so a silent server cannot hold the window open.
            for (int pass = 0; pass < 60 && session.m_control.HasSocket(); ++pass) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                if (session.m_control.HasSocket())
                    QThread::msleep(50);
            }
        }
        // Tested again because the events processed above may already have released the slot.
        if (m_doc.InUse(slot))
            m_doc.FreeSessionSlot(slot);
    }
    return true;
}

bool CSessionCommands::Connect()
{
    return ShowConnectDialog(ftpuitext::ConnectToHost, m_app.FtpString(QStringLiteral("Settings"),
                                                    QStringLiteral("LastSession")));
}

bool CSessionCommands::New()
{
    return ShowConnectDialog(ftpuitext::NewSessionSetup, QString());
}

bool CSessionCommands::ShowConnectDialog(uint16_t titleId, const QString& preset)
{
    // Read before a new slot is allocated and activated, so that a cancelled dialog can return to
    // this session.
    const int previous = m_doc.ActiveSlot();
    const int slot = m_doc.AllocateSessionSlot();
    if (slot < 0)
        return false;
    CFtpPersistentSession& session = m_doc.Session(slot);
    QString name;
    if (!preset.isEmpty()) {
        // A last session whose file is gone is offered by its name, on a fresh profile.
        if (QFileInfo::exists(preset) && session.Load(preset)) {
            name = session.Profile().name;
        } else {
            session.ResetToDefaults();
            // Drops the folder and the last suffix: "work/site.fps" is offered as "site".
            name = QFileInfo(preset).completeBaseName();
            session.Profile().name = name;
        }
    } else {
        session.ResetToDefaults();
        // Slots count from 0 and the shown number from 1, so slot 0 gives session number 1.
        name = FormatString(LoadResourceString(ftptext::SessionNumber), slot + 1);
        session.Profile().name = name;
    }
    m_doc.SetActiveSession(slot);
    m_doc.UpdateTitle(slot, kHintShowSlot);
    CInitialHostDialog dialog(m_app, session, name, titleId, m_parent);
    if (dialog.DoModal() == QDialog::Accepted) {
        // A session that has its file now is one the recent list offers next time.
        if (!session.FilePath().isEmpty())
            m_app.AddRecentSession(session.FilePath(), session.Profile().name);
        m_doc.ConnectSession(session, false);
        return true;
    }
    // The session is given up, so its edits must not stay marked as changes when the slot is
    // freed.
    session.SetChanged(false);
    m_doc.FreeSessionSlot(slot);
    // Without another session to return to, the freed slot stays on show and its title is
    // refreshed as the shown one.
    if (previous >= 0 && previous != slot) {
        m_doc.SetActiveSession(previous);
        // The freed slot's tab no longer names the session the dialog offered.
        m_doc.UpdateTitle(slot, kHintRemote);
    } else {
        m_doc.UpdateTitle(slot, kHintShowSlot);
    }
    return false;
}

void CSessionCommands::Properties()
{
    if (!ActiveInUse())
        return;
    CFtpPersistentSession& session = m_doc.Session(m_doc.ActiveSlot());
    CHostPropertySheet sheet(LoadResourceString(ftpuitext::Properties) + QStringLiteral(" - ") + session.Profile().name,
                             m_app, &session, m_parent);
    // The pages already save in their own apply step; this catches a session that is still marked
    // changed once the sheet has closed.
    if (sheet.DoModal() == QDialog::Accepted && session.IsChanged())
        session.Save();
}

void CSessionCommands::SendCommand()
{
    if (!ActiveInUse())
        return;
    CSendCmd dialog(m_app, m_parent);
    if (dialog.DoModal() != QDialog::Accepted || dialog.m_command.isEmpty())
        return;
    // The typed line travels as the text of a literal request, through the same submission as
    // other requests. An empty line was turned away above.
    CFtpRequest request(FtpRequestType::kLiteral);
    request.text = dialog.m_command;
    m_doc.SubmitRequest(m_doc.Session(m_doc.ActiveSlot()), request, true);
}

void CSessionCommands::Queues()
{
    CViewQueuesDialog dialog(m_parent);
    dialog.ShowModal(m_doc, [this](int slot, int& files, uint64_t& bytes) {
        // Both totals start from zero, so a slot for which QueueProgress fills in nothing reports
        // no files and no bytes.
        uint32_t count = 0;
        bytes = 0;
        m_doc.CommandSide().QueueProgress(slot, count, bytes);
        files = int(count);
    });
}
