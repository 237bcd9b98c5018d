// The session's side of 3270 painting: the Paint and EraseSelection slots (forwarded to the 3270
// family) and the field tooltips a paint adds.

#include "termora/engine/CTermoraSession.h"

#include "termora/engine/SessionView.h"

void CTermoraSession::Paint3270(ScreenRenderer& renderer)
{
    m_tn3270.Paint(renderer, m_currentFamily == kFamily3279);
}

void CTermoraSession::EraseSelection3270()
{
    m_tn3270.EraseSelection();
}

void CTermoraSession::ClearFieldTips()
{
    if (m_fieldTips.empty())
        return;
    m_fieldTips.clear();
    if (m_view)
        m_view->ClearRectTools();
}

void CTermoraSession::AddFieldTip(int /*address*/, const QRect& cell, const QString& text)
{
    if (!m_view)
        return;
    m_fieldTips.push_back(FieldTip {cell, text});
    m_view->AddRectTool(cell.translated(-m_view->ScreenOrigin()));
}

QString CTermoraSession::FieldTipText(const QPoint& viewPoint) const
{
    if (!m_view)
        return QString();
    const QPoint point = viewPoint + m_view->ScreenOrigin();
    for (const FieldTip& tip : m_fieldTips)
        if (tip.cell.contains(point))
            return tip.text;
    return QString();
}
