// The session's side of 3270 painting: the field tooltips a paint adds.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/PresentationState.h"

#include "termora/engine/SessionView.h"

void CTermoraSession::ClearFieldTips()
{
    // Without tips the view is not called at all, so clearing repeatedly costs nothing.
    if (m_look->fieldTips.empty())
        return;
    m_look->fieldTips.clear();
    if (m_view)
        m_view->ClearRectTools();
}

void CTermoraSession::AddFieldTip(int /*address*/, const QRect& cell, const QString& text)
{
    if (!m_view)
        return;
    // The tip is kept in screen pixels, while the view gets its rectangle relative to the current
    // origin.
    m_look->fieldTips.push_back(PresentationState::FieldTip {cell, text});
    m_view->AddRectTool(cell.translated(-m_view->ScreenOrigin()));
}

QString CTermoraSession::FieldTipText(const QPoint& viewPoint) const
{
    if (!m_view)
        return QString();
    // Adding the origin undoes that shift: with an origin of (0, 32), a pointer at y 20 is looked
    // up at 52. Where tips overlap, the one added first wins.
    const QPoint point = viewPoint + m_view->ScreenOrigin();
    for (const PresentationState::FieldTip& tip : m_look->fieldTips)
        if (tip.cell.contains(point))
            return tip.text;
    return QString();
}
