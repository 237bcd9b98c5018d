#pragma once

#include <stdexcept>

// What a remote file operation of CFtpFile throws: the cause (as the framework's file
// exceptions name them) and the operating system's error number.
struct FtpFileException : std::runtime_error
{
    enum Cause { kGeneric = 1, kFileNotFound = 2, kBadSeek = 9, kCancelled = 1223 };

    FtpFileException(int fileCause, int error)
        : std::runtime_error("remote file operation failed"), cause(fileCause), osError(error)
    {
    }

    int cause;
    int osError;
};
