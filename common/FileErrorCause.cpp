#include "common/FileErrorCause.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

int FileErrorCauseFromErrno(int error, const QString& path)
{
    switch (error) {
    case 0:
        return FILE_ERROR_NONE;
    case ENOENT:
        if (!path.isEmpty() && !QFileInfo(path).absoluteDir().exists())
            return FILE_ERROR_BAD_PATH;
        return FILE_ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return FILE_ERROR_BAD_PATH;
    case EMFILE:
    case ENFILE:
        return FILE_ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // a folder opened as a file is "access denied" on Windows
        return FILE_ERROR_ACCESS_DENIED;
    case EBADF:
        return FILE_ERROR_INVALID_FILE;
    case ESPIPE:
        return FILE_ERROR_BAD_SEEK;
    case EIO:
        return FILE_ERROR_HARD_IO;
    case EBUSY:
    case ETXTBSY:
        return FILE_ERROR_SHARING_VIOLATION;
    case ENOLCK:
    case EDEADLK:
        return FILE_ERROR_LOCK_VIOLATION;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // past the largest size the file may have: no more room for it
        return FILE_ERROR_DISK_FULL;
    default:
        return FILE_ERROR_GENERIC;
    }
}
