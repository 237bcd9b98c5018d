// The session's side of the 5250 screen services: the Paint, MouseAction, EraseSelection,
// PasteText, GetText, GetTextAt, HllapiFunction, DbcsCellKind, StatusText and IsFieldAttribute
// slots, forwarded to the 5250 family (tn5250/Tn5250Family).

#include "termora/engine/CTermoraSession.h"

#include "termora/engine/HllRequestArea.h"
#include "termora/engine/ScreenTextArea.h"

void CTermoraSession::Paint5250(ScreenRenderer& renderer)
{
    m_tn5250.Paint(renderer);
}

int CTermoraSession::MouseAction5250(int functionId, int column, int row)
{
    return m_tn5250.MouseAction(functionId, column, row);
}

void CTermoraSession::EraseSelection5250()
{
    m_tn5250.EraseSelection();
}

void CTermoraSession::Paste5250(const QString& text)
{
    m_tn5250.Paste(text);
}

int CTermoraSession::GetText5250(ScreenTextArea& area)
{
    if (area.statusText)
        BuildStatusText();
    return m_tn5250.GetText(area.left, area.top, area.width, area.height, area.text, area.flags,
                            area.lineEnds, area.statusText ? &m_statusLine : nullptr);
}

int CTermoraSession::GetTextAt5250(int position, int count, QString& text, QByteArray* attributes,
                                   int flags)
{
    int current = attributes && !attributes->isEmpty() ? std::uint8_t(attributes->at(0)) : 0;
    const int written = m_tn5250.GetTextAt(position, count, text, current, flags);
    if (attributes)
        *attributes = QByteArray(1, char(current));
    return written;
}

int CTermoraSession::HllapiFunction5250(int function, HllRequestArea* request)
{
    // 9: WinHLLAPI's system error, for a call that arrives without its request.
    return request ? m_tn5250.HllapiFunction(function, *request) : 9;
}

int CTermoraSession::GetDbcsCellKind5250(int position)
{
    return m_tn5250.DbcsCellKind(position);
}

QString CTermoraSession::GetStatusText5250(int position)
{
    return m_tn5250.StatusText(position);
}

int CTermoraSession::IsFieldAttribute5250(int position)
{
    return m_tn5250.IsFieldAttribute(position) ? 1 : 0;
}
