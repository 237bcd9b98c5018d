// The character families' data stream as the session serves it: the scroll-back the family's ring
// keeps, the log of lines leaving the screen and the answerback.
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/PresentationState.h"

#include "termora/engine/SessionView.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <algorithm>

int CTermoraSession::ScrollBackCapacity() const
{
    return std::max<int>(m_profile->ScrollBackLines, 0);
}

void CTermoraSession::HistoryChanged(int rowsInUse, int linesAdded)
{
    const bool historyAppears = VirtualRows() <= m_rows && rowsInUse > m_rows;
    m_look->virtualRows = rowsInUse;
    // A user looking at the history keeps the same lines in view while new ones arrive below.
    if (m_look->scrollBack > 0)
        m_look->scrollBack = std::clamp(m_look->scrollBack + std::max(linesAdded, 0), 0,
                                  std::max(0, VirtualRows() - m_rows));
    if (historyAppears && m_shown && m_view)
        m_view->UpdateLayout();
    SyncScrollBar();
}

bool CTermoraSession::LoggingOn() const
{
    return m_files.loggingEnabled && !m_files.logFile.isEmpty();
}

QString CTermoraSession::AnswerbackText() const
{
    return m_profile->LUname;
}
