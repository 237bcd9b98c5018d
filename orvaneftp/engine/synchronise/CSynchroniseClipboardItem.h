#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// One row of the synchronise list as it travels through the clipboard and the undo list:
// kind (1 taken out, 0 put in), the operation's row count, the row index, the local name, the
// remote name, the result text, the image and the result code. Its record: 4 bytes count, kind
// and row, the three texts each with its zero, 4 bytes image and code (little-endian, UTF-8).
class CSynchroniseClipboardItem
{
public:
    CSynchroniseClipboardItem() = default;
    CSynchroniseClipboardItem(int kind, int count, int row, const QString& localName,
                              const QString& remoteName, const QString& resultText, int image,
                              int code);

    // The record at the offset of a block that may come from another program: false when it does
    // not lie whole within the block (each text ends at its zero, which must be there).
    bool ReadFrom(const QByteArray& block, qsizetype offset, qsizetype& size);
    void WriteTo(QByteArray& block) const;
    qsizetype RecordSize() const;

    int Kind = 0;
    int Count = 0;
    int Row = -1;
    QString LocalName;
    QString RemoteName;
    QString ResultText;
    int Image = 0;
    int Code = 0;
};
