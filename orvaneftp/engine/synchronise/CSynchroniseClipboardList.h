#pragma once

#include "orvaneftp/engine/synchronise/CSynchroniseClipboardItem.h"

#include <QByteArray>
#include <QString>

#include <deque>

class FtpClipboard;

// The undo list of the synchronise rows (newest first) and the clipboard block being written or
// read, under the private format "Orvane Ftp Synchronise Window Clipboard". A block read from
// the clipboard is checked record by record against its size. The clipboard is the windows'
// (FtpClipboard); without windows nothing is published and nothing can be read.
class CSynchroniseClipboardList
{
public:
    explicit CSynchroniseClipboardList(FtpClipboard* windows = nullptr) : m_windows(windows) {}

    static constexpr const char* kFormatName = "Orvane Ftp Synchronise Window Clipboard";
    // The clipboard's MIME type for the format.
    static QString MimeType();

    void BeginCopy();
    bool Add(int kind, bool toClipboard, bool toUndo, int count, int row, const QString& localName,
             const QString& remoteName, const QString& resultText, int image, int code);
    void Publish();
    // Record index of the block on the clipboard (0 takes the block): false after the last one
    // or when the clipboard holds none of the format.
    bool ReadNext(int index, CSynchroniseClipboardItem& item);
    bool PopUndo(CSynchroniseClipboardItem& item);
    // Moves the other list's records to the head of this one, keeping their order.
    void TakeUndo(CSynchroniseClipboardList& other);
    bool IsFormatAvailable() const;
    void Clear() { m_undo.clear(); }
    bool HasUndo() const { return !m_undo.empty(); }

private:
    FtpClipboard* m_windows;
    std::deque<CSynchroniseClipboardItem> m_undo;
    QByteArray m_block;
    qsizetype m_used = 0;
    int m_firstCount = 0;
};
