#pragma once
// A temporary folder for a peer's configuration, keys and logs; removed with the object.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class PeerFolder
{
public:
    PeerFolder();

    bool isValid() const { return m_folder.isValid(); }
    // The full path of a file in the folder.
    QString path(const QString& name) const { return m_folder.filePath(name); }
    // Writes the file (replacing it) with the given permission bits; true on success.
    bool write(const QString& name, const QByteArray& contents, int mode = 0600) const;

private:
    QTemporaryDir m_folder;
};
