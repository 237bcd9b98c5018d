// The daemon commands of a connection: print waiting jobs, receive a job, the queue state and
// the removal of jobs.
#include "spoolex/CDataSocket.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/TextSplit.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/LpdNames.h"
#include "spoolex/LpdPeerHost.h"
#include "spoolex/SpoolexStrings.h"

using namespace spoolex_strings;


void CDataSocket::HandleDaemonCommand()
{
    const int command = m_commandByte;
    m_commandByte = -1;
    QString line = lpd::FromWire(m_line);
    m_line.clear();
    m_queueName = SplitAtAnyOf(line, kSeparators);
    switch (command) {
    case 1:
        OnPrintWaitingJobs();
        EndConnection();
        return;
    case 2:
        OnReceiveJob();
        return;
    case 3:
    case 4: {
        const QString list = SplitAtChar(line, u'\n');
        const bool longFormat = command == 4;
        LogLine(FormatString(LoadResourceString(IDS_SEND_QUEUE_STATE), LogText(m_queueName),
                             longFormat ? "long" : "short", LogText(list)));
        SendText(m_app->FormatQueueState(m_queueName, list, longFormat));
        EndConnection();
        return;
    }
    case 5:
        OnRemoveJobs(line);
        EndConnection();
        return;
    default:
        LogLine(LoadResourceString(IDS_INVALID_COMMAND));
        SendNak();
        EndConnection();
        return;
    }
}

void CDataSocket::OnPrintWaitingJobs()
{
    LogLine(FormatString(LoadResourceString(IDS_PRINT_WAITING), LogText(m_queueName)));
    m_app->StartQueue(m_queueName);
    SendTraced("Ok", 2);
}

void CDataSocket::OnReceiveJob()
{
    LogLine(FormatString(LoadResourceString(IDS_RECEIVE_JOB), LogText(m_queueName)));
    if (!lpd::IsSafeSpoolName(m_queueName)) {
        LogLine(FormatString(LoadResourceString(IDS_BAD_QUEUE_NAME), LogText(m_queueName)));
        SendNak();
        EndConnection();
        return;
    }
    if (!m_app->FindQueue(m_queueName)) {
        const CPrintQueue* defaultQueue = m_app->GetDefaultQueue();
        if (!defaultQueue) {
            LogLine(FormatString(LoadResourceString(IDS_QUEUE_REJECTED), LogText(m_queueName)));
            SendNak();
            EndConnection();
            return;
        }
        LogLine(FormatString(LoadResourceString(IDS_USING_DEFAULT_QUEUE), LogText(m_queueName),
                             defaultQueue->GetName()));
        m_queueName = defaultQueue->GetName();
    }
    m_jobBytes = 0;
    SetReceiveState(ReceiveState::ReceivingJob);
    SendAck();
}

void CDataSocket::OnRemoveJobs(QString line)
{
    const QString agent = SplitAtAnyOf(line, kSeparators);
    QString list = SplitAtChar(line, u'\n');
    LogLine(FormatString(LoadResourceString(IDS_REMOVE_JOBS), LogText(m_queueName),
                         LogText(agent), LogText(list)));
    if (agent.isEmpty())
        return;
    // RFC 1179: the superuser may remove any job, but only a request from this machine speaks
    // for it (anyone may call himself root elsewhere), and only from a privileged port, which
    // only the superuser may open (any local user may send the name root); any other agent
    // removes only his own jobs sent from the host he asks from, as the control files' host
    // lines record: a line that names the peer's address, the name that address resolves back
    // to, or a name that resolves forward to it.
    QString address = m_peerHost;
    unsigned port = m_peerPort;
    if (address.isEmpty()) {
        peerName(address, port);
        address = lpd::PlainAddress(address);
    }
    const bool thisMachine = m_app->IsThisMachine(address);
    const bool rootAgent = agent.compare(QStringLiteral("root"), Qt::CaseInsensitive) == 0;
    const bool privilegedPort = port > 0 && port < 1024;
    const bool superuser = thisMachine && rootAgent && privilegedPort;
    if (thisMachine && rootAgent && !privilegedPort)
        LogLine(FormatString(LoadResourceString(IDS_ROOT_FROM_UNPRIVILEGED_PORT),
                             LogText(m_queueName), LogText(agent), port));
    const LpdPeerHost host(address, thisMachine);
    const auto refused = [&](const QString& item) {
        LogLine(FormatString(LoadResourceString(IDS_REMOVAL_REFUSED), LogText(m_queueName),
                             LogText(agent), address, LogText(item)));
    };
    if (list.isEmpty()) {
        const CPrintJob* printing = m_app->FindPrintingJob(m_queueName);
        if (!printing)
            return;
        list = QString::number(printing->JobNumber());
    }
    while (!list.isEmpty()) {
        const QString item = SplitAtChar(list, u' ');
        QString reply;
        if (!item.isEmpty() && item[0] >= u'1' && item[0] <= u'9') {
            qsizetype end = 0;
            while (end < item.size() && end < 9 && item[end].isDigit())
                ++end;
            const int number = item.left(end).toInt();
            const CPrintJob* job = m_app->FindJob(m_queueName, number);
            if (!job) {
                reply = FormatString(LoadResourceString(IDS_JOB_NOT_FOUND), number);
            } else if (!superuser
                       && (agent != job->User() || !host.IsNamedBy(job->Host()))) {
                reply = FormatString(LoadResourceString(IDS_JOB_DENIED), number);
                refused(item);
            } else {
                m_app->RemoveJob(m_queueName, number, &reply, true);
            }
        } else if (item == u"-" && superuser) {
            m_app->RemoveUserJobs(m_queueName, nullptr, &reply);
        } else if (item == u"-" || agent == item) {
            m_app->RemoveUserJobs(m_queueName, &agent, &reply, superuser ? nullptr : &host);
        } else if (!superuser) {
            reply = FormatString(LoadResourceString(IDS_USER_DENIED), item);
            refused(item);
        } else {
            m_app->RemoveUserJobs(m_queueName, &item, &reply);
        }
        if (!reply.isEmpty())
            SendText(reply);
    }
}
