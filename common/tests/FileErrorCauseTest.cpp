/*
 * Checks how errno values become file error causes. The first test goes by the number alone; the
 * second adds a path, which splits ENOENT into a missing file and a missing folder.
 */
#include "common/FileErrorCause.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(FileErrorCauseTest, ErrnoValuesMapToFileCauses)
{
    struct Case
    {
        int error;
        int cause;
    };
    // Several numbers may share a cause: ENOSPC, EDQUOT and EFBIG all mean a full disk. EINVAL and
    // the unknown -1 fall to the generic cause, and ENOENT without a path counts as a missing
    // file.
    const Case cases[] = {
        {0, FILE_ERROR_NONE},
        {ENOENT, FILE_ERROR_FILE_NOT_FOUND},
        {ENOTDIR, FILE_ERROR_BAD_PATH},
        {ENAMETOOLONG, FILE_ERROR_BAD_PATH},
        {EMFILE, FILE_ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, FILE_ERROR_TOO_MANY_OPEN_FILES},
        {EACCES, FILE_ERROR_ACCESS_DENIED},
        {EPERM, FILE_ERROR_ACCESS_DENIED},
        {EROFS, FILE_ERROR_ACCESS_DENIED},
        {EISDIR, FILE_ERROR_ACCESS_DENIED},
        {EBADF, FILE_ERROR_INVALID_FILE},
        {ESPIPE, FILE_ERROR_BAD_SEEK},
        {EIO, FILE_ERROR_HARD_IO},
        {ETXTBSY, FILE_ERROR_SHARING_VIOLATION},
        {ENOLCK, FILE_ERROR_LOCK_VIOLATION},
        {ENOSPC, FILE_ERROR_DISK_FULL},
        {EDQUOT, FILE_ERROR_DISK_FULL},
        {EFBIG, FILE_ERROR_DISK_FULL},
        {EINVAL, FILE_ERROR_GENERIC},
        {-1, FILE_ERROR_GENERIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(FileErrorCauseFromErrno(c.error), c.cause);
    }
}

TEST(FileErrorCauseTest, MissingFolderIsABadPathAndMissingFileIsNotFound)
{
    // The folder exists and is empty, so "missing.txt" lacks only the file, while "no/missing.txt"
    // lacks its folder too.
    QTemporaryDir dir;
    EXPECT_EQ(FileErrorCauseFromErrno(ENOENT, dir.filePath(QStringLiteral("missing.txt"))),
              FILE_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FileErrorCauseFromErrno(ENOENT, dir.filePath(QStringLiteral("no/missing.txt"))),
              FILE_ERROR_BAD_PATH);
    // The path matters only for ENOENT.
    EXPECT_EQ(FileErrorCauseFromErrno(EACCES, dir.filePath(QStringLiteral("no/missing.txt"))),
              FILE_ERROR_ACCESS_DENIED);
}

} // namespace
