// The record-mode families (3270 and 5250) in the session: the steps every record family's
// installer takes (their tables are personality/Personality3270 and Personality5250) and the
// services only the record families use.
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/personality/PrinterRoutines.h"

#include "common/CTermoraCodePage.h"
#include "common/ControlEscapes.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/TextEncoding.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/hllapi/HllRequestArea.h"
#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraTerminalTypes.h"
#include "termora/engine/hostcommand/LocalCommand.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

// ---- Installing a record family ----

void CTermoraSession::BeginRecordInstall(const TerminalPersonality& table)
{
    m_personality = table;
    m_telnet.GrowRecordBuffer(m_alternateRows * m_alternateColumns);
    // Keys typed ahead for the screen that was are not typed into the new one: left in the ring,
    // they would hold every later key behind them with no replay to come.
    ClearTypeAhead();
}

void CTermoraSession::EndRecordInstall()
{
    // A printer session shows its job log instead of a screen and takes no keys.
    if (m_currentFamily == kFamily3287 || m_currentFamily == kFamily5250Printer) {
        PrinterRoutines::Apply(m_personality);
        m_collaborators->printer.Install(m_currentFamily == kFamily3287);
    }
    m_personalityInstalled = true;
    if (m_view)
        m_view->UpdateScrollBar();
    if (m_shown && m_view)
        m_view->UpdateLayout();
}

// ---- 5250 ----

std::span<const std::uint8_t> CTermoraSession::QueryResponse5250() const
{
    const TERMINALTYPE* model = m_store.TerminalTypes().FindTypeByName(m_profile->ModelName);
    if (!model || !model->queryResponse5250)
        return {};
    return *model->queryResponse5250;
}

bool CTermoraSession::RunHostPcCommand(const QString& command, bool wait)
{
    // A line feed would hide part of the command from the question (and end a command line):
    // such a command is refused.
    if (command.contains(u'\n')) {
        TraceLine(';', QStringLiteral("Host command with a line feed refused."));
        return false;
    }
    // The host chose the command: the user sees the exact text, controls escaped, and must agree;
    // No is the default.
    const QString text =
        FormatString(LoadResourceString(sessiontext::HostCommandQuestion), EscapeControls(command));
    const int answer = AskUser(
        text, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2, m_title);
    if (answer != platform::IDYES)
        return false;
    // An argument list, no shell. The command is never waited for here: waiting pumps messages
    // inside the record handler, where the session (and the family running the handler) could be
    // deleted under it.
    Q_UNUSED(wait);
    if (LocalCommand::Run(command, false) == 0)
        return true;
    // The fall-back opens documents and addresses only, never programs.
    QString target = command;
    if (target.startsWith(QStringLiteral("//")))
        target.prepend(QStringLiteral("file:"));
    target = PercentDecode(target);
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid()
        && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")
            || scheme == QStringLiteral("mailto")))
        return QDesktopServices::openUrl(url);
    const QString path = scheme == QStringLiteral("file") ? url.toLocalFile() : target;
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || file.isExecutable())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

int CTermoraSession::RemoveRecordFamily()
{
    m_collaborators->printer.Remove();
    m_personality = TerminalPersonality();
    m_personalityInstalled = false;
    m_telnet.ClearRecord();
    return 1;
}

// ---- Services of the record families ----

void CTermoraSession::SetScreenSize(int rows, int columns, int capacity)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    const int oldCount = m_cellCount;
    m_rows = rows;
    m_columns = columns;
    m_cellCount = rows * columns;
    const std::size_t needed = std::size_t(std::max(m_cellCount, capacity));
    if (m_cells.size() < needed)
        m_cells.resize(needed);
    if (m_cursorAddress >= m_cellCount)
        m_cursorAddress = 0;
    if (m_cellCount != oldCount && m_shown && m_view)
        m_view->UpdateLayout();
}

void CTermoraSession::SetSendUnit(int bytes)
{
    m_sendUnit = std::max(bytes, 0);
}

void CTermoraSession::Set3270EState(State3270E state)
{
    m_telnet.Set3270EState(state);
}

const QueryReplySet3270* CTermoraSession::QueryReplies() const
{
    const TERMINALTYPE* model =
        m_store.TerminalTypes().FindType(m_currentFamily, m_profile->Rows, m_profile->Columns);
    return model ? model->queryReplies3270.get() : nullptr;
}

std::pair<int, int> CTermoraSession::HostCodePageIds() const
{
    if (!m_hostCodePage)
        return {0, 0};
    return {m_hostCodePage->GetGcsgid(), m_hostCodePage->GetCpgid()};
}

bool CTermoraSession::DoubleByteMode() const
{
    return m_hostCodePage && m_hostCodePage->IsDoubleByte();
}

char16_t CTermoraSession::FromHost(std::uint16_t hostCode) const
{
    return m_hostCodePage ? m_hostCodePage->FromHost(hostCode) : u' ';
}

std::uint8_t CTermoraSession::TextToHost(std::uint8_t textByte) const
{
    return m_hostCodePage ? m_hostCodePage->GetTextToHostTable()[textByte] : 0x40;
}

std::pair<int, int> CTermoraSession::DbcsCodePageIds() const
{
    if (!m_hostCodePage)
        return {0, 0};
    return {m_hostCodePage->GetDbcsGcsgid(), m_hostCodePage->GetDbcsCpgid()};
}
