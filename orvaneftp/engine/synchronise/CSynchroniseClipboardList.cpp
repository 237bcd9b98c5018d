/*
 * Carries rows of the synchronise list through the clipboard and keeps a separate undo stack. A
 * copy runs BeginCopy, Add for each row, then Publish; a paste calls ReadNext with 0, 1, 2 and so
 * on until it returns false. Both use m_block, so a paste begun before Publish replaces the rows
 * gathered so far.
 */
#include "orvaneftp/engine/synchronise/CSynchroniseClipboardList.h"

#include "orvaneftp/engine/synchronise/FtpClipboard.h"

#include <QMimeData>

QString CSynchroniseClipboardList::MimeType()
{
    return QStringLiteral("application/x-orvane-ftp-synchronise-window-clipboard");
}

void CSynchroniseClipboardList::BeginCopy()
{
    m_block.clear();
    m_used = 0;
}

bool CSynchroniseClipboardList::Add(int kind, bool toClipboard, bool toUndo, int count, int row,
                                    const QString& localName, const QString& remoteName,
                                    const QString& resultText, int image, int code)
{
    CSynchroniseClipboardItem item(kind, count, row, localName, remoteName, resultText, image, code);
    if (toClipboard)
        item.WriteTo(m_block);
    if (toUndo)
        m_undo.push_front(item);
    return true;
}

void CSynchroniseClipboardList::Publish()
{
    if (m_block.isEmpty())
        return;
    if (m_windows != nullptr) {
        auto data = std::make_unique<QMimeData>();
        data->setData(MimeType(), m_block);
        m_windows->SetClipboardData(std::move(data));
    }
    // Dropped even when there is no clipboard to receive it.
    m_block.clear();
}

bool CSynchroniseClipboardList::ReadNext(int index, CSynchroniseClipboardItem& item)
{
    if (index == 0) {
        // This check also covers a null m_windows, which is used unchecked below.
        if (!IsFormatAvailable())
            return false;
        const QMimeData* data = m_windows->ClipboardData();
        m_block = data->data(MimeType());
        m_used = 0;
        m_firstCount = 0;
    }
    qsizetype size = 0;
    // The index only tells when to stop; the place comes from m_used, so calls must run in order.
    // With a first Count of 3, indexes 0 to 2 give rows and 3 ends the reading.
    if ((index == 0 || index < m_firstCount) && item.ReadFrom(m_block, m_used, size)) {
        if (index == 0)
            m_firstCount = item.Count;
        // Tested again because the first record has only now set the limit: a Count of 0 or less
        // yields no row.
        if (index < m_firstCount) {
            m_used += size;
            return true;
        }
    }
    m_block.clear();
    m_used = 0;
    return false;
}

bool CSynchroniseClipboardList::PopUndo(CSynchroniseClipboardItem& item)
{
    if (m_undo.empty())
        return false;
    item = m_undo.front();
    m_undo.pop_front();
    return true;
}

void CSynchroniseClipboardList::TakeUndo(CSynchroniseClipboardList& other)
{
    // The other list's rows go in front in their own order: [c] taking [b, a] becomes [b, a, c],
    // so b is undone first.
    m_undo.insert(m_undo.begin(), other.m_undo.begin(), other.m_undo.end());
    other.m_undo.clear();
}

bool CSynchroniseClipboardList::IsFormatAvailable() const
{
    const QMimeData* data = m_windows != nullptr ? m_windows->ClipboardData() : nullptr;
    return data != nullptr && data->hasFormat(MimeType());
}
