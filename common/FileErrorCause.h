#pragma once
// The causes of file errors as the programs report them (FileExceptionText shows their texts), and
// the cause of a failed system call on a file.

#include <QString>

enum FileErrorCause : int {
    FILE_ERROR_NONE = 0,
    FILE_ERROR_GENERIC = 1,
    FILE_ERROR_FILE_NOT_FOUND = 2,
    FILE_ERROR_BAD_PATH = 3,
    FILE_ERROR_TOO_MANY_OPEN_FILES = 4,
    FILE_ERROR_ACCESS_DENIED = 5,
    FILE_ERROR_INVALID_FILE = 6,
    FILE_ERROR_REMOVE_CURRENT_DIR = 7,
    FILE_ERROR_DIRECTORY_FULL = 8,
    FILE_ERROR_BAD_SEEK = 9,
    FILE_ERROR_HARD_IO = 10,
    FILE_ERROR_SHARING_VIOLATION = 11,
    FILE_ERROR_LOCK_VIOLATION = 12,
    FILE_ERROR_DISK_FULL = 13,
    FILE_ERROR_END_OF_FILE = 14,
};

// The cause for an errno value of a file operation; FILE_ERROR_GENERIC for a value that names no
// file cause. With the path of the file concerned, ENOENT tells a missing folder (bad path) from a
// missing file in an existing folder (file not found), as the Windows programs report them;
// without a path ENOENT is "file not found".
int FileErrorCauseFromErrno(int error, const QString& path = QString());
