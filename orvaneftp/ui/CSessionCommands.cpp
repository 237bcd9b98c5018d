#include "orvaneftp/ui/CSessionCommands.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/ui/CHostPropertySheet.h"
#include "orvaneftp/ui/CInitialHostDialog.h"
#include "orvaneftp/ui/CSendCmd.h"
#include "orvaneftp/ui/CViewQueuesDialog.h"
#include "orvaneftp/engine/app/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QFileInfo>

bool CSessionCommands::CanConnect() const
{
    return m_doc.HasFreeSlot();
}

bool CSessionCommands::ActiveInUse() const
{
    return m_doc.ActiveSlot() >= 0 && m_doc.InUse(m_doc.ActiveSlot());
}

bool CSessionCommands::Connect()
{
    return ShowConnectDialog(60446, m_app.FtpString(QStringLiteral("Settings"),
                                                    QStringLiteral("LastSession")));
}

bool CSessionCommands::New()
{
    return ShowConnectDialog(60475, QString());
}

bool CSessionCommands::ShowConnectDialog(uint16_t titleId, const QString& preset)
{
    const int previous = m_doc.ActiveSlot();
    const int slot = m_doc.AllocateSessionSlot();
    if (slot < 0)
        return false;
    CFtpPersistentSession& session = m_doc.Session(slot);
    QString name;
    if (!preset.isEmpty()) {
        // A last session whose file is gone is offered by its name, on a fresh profile.
        if (QFileInfo::exists(preset) && session.Load(preset)) {
            name = session.Name();
        } else {
            session.ResetToDefaults();
            name = QFileInfo(preset).completeBaseName();
            session.SetName(name);
        }
    } else {
        session.ResetToDefaults();
        name = FormatString(LoadResourceString(ftptext::SessionNumber), slot + 1);
        session.SetName(name);
    }
    m_doc.SetActiveSession(slot);
    m_doc.UpdateTitle(slot, kHintShowSlot);
    CInitialHostDialog dialog(m_app, session, name, titleId, m_parent);
    if (dialog.DoModal() == QDialog::Accepted) {
        m_doc.ConnectSession(session, false);
        return true;
    }
    session.SetChanged(false);
    m_doc.FreeSessionSlot(slot);
    if (previous >= 0 && previous != slot)
        m_doc.SetActiveSession(previous);
    else
        m_doc.UpdateTitle(slot, kHintShowSlot);
    return false;
}

void CSessionCommands::Properties()
{
    if (!ActiveInUse())
        return;
    CFtpPersistentSession& session = m_doc.Session(m_doc.ActiveSlot());
    CHostPropertySheet sheet(LoadResourceString(ftpuitext::Properties) + QStringLiteral(" - ") + session.Name(),
                             m_app, &session, m_parent);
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
    CFtpRequest request(FtpRequestType::kLiteral);
    request.text = dialog.m_command;
    m_doc.SubmitRequest(m_doc.Session(m_doc.ActiveSlot()), request, true);
}

void CSessionCommands::Queues()
{
    CViewQueuesDialog dialog(m_parent);
    // The transfer queues report here once they exist; until then no session has queued files.
    dialog.ShowModal(m_doc, [](int, int& files, uint64_t& bytes) {
        files = 0;
        bytes = 0;
    });
}
