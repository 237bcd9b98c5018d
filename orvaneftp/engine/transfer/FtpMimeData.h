#pragma once
// File lists (CFtpDataSource) on the clipboard and in drags: local files as "text/uri-list"
// (which other programs of the desktop read and write), remote files in the private type named
// after the "FTP_Dropfiles" format, and the operation in "Preferred DropEffect".

#include <QByteArray>
#include <QString>

#include <cstdint>

class CFtpDataSource;
class QMimeData;

namespace FtpMimeData {

QString RemoteFilesType();
QString DropEffectType();

// A new mime object with the source's list and drop effect; the caller owns it.
QMimeData* FromSource(const CFtpDataSource& source);

// The list of the data as a block of its format: the private format first when present, else
// the local files of the URIs (only file: URIs count). False when it holds neither.
bool ReadList(const QMimeData* data, QByteArray& block, int& format);
// The data's "Preferred DropEffect" (1 copy when absent).
uint32_t DropEffect(const QMimeData* data);
bool HasFiles(const QMimeData* data);

// Whether the data holds remote files, and the folder of its first local file (up to and
// including its last "/"; empty for remote files).
QString DroppedFilesSource(const QMimeData* data, bool& remote);

} // namespace FtpMimeData
