// The character families' data stream as the session serves it: the scroll-back the family's ring
// keeps (told to the presentation), the log of lines leaving the screen and the answerback.
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"

#include "termora/engine/ports/SessionView.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <algorithm>

int CTermoraSession::ScrollBackCapacity() const
{
    return std::max<int>(m_profile->ScrollBackLines, 0);
}

bool CTermoraSession::LoggingOn() const
{
    return m_files.loggingEnabled && !m_files.logFile.isEmpty();
}

QString CTermoraSession::AnswerbackText() const
{
    return m_profile->LUname;
}

void CTermoraSession::HistoryChanged(int rowsInUse, int linesAdded)
{
    m_presentation->HistoryChanged(rowsInUse, linesAdded);
}
