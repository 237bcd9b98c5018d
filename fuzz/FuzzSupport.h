#pragma once
// What every fuzz target shares: one set-up per process (a Qt application on the offscreen
// platform, every settings and data folder pointed at a temporary folder, message boxes answered
// with their default and counted), input files written to that folder, and FUZZ_CHECK, which
// stops the run with a message so that the fuzzer keeps the input.
//
// The process never touches the user's files: HOME and the XDG folders are redirected before Qt
// starts, and the temporary folder goes away when the process ends normally.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Sets the process up on the first call (later calls do nothing); returns the temporary folder,
// ending without a separator.
const QString& setUp();

// setUp, and an application object for the settings functions (profile calls on INI files).
const QString& setUpWithSettings();

// A folder below the temporary one, made on first use, ending with '/'.
QString folder(const QString& name);

// Writes the bytes as the file's new content under a new inode (a temporary file renamed over
// it), so that no cache keyed by path, size and time takes it for the file it replaces.
void writeFile(const QString& path, const QByteArray& bytes);
// The file's bytes; a null array when it cannot be read.
QByteArray readFile(const QString& path);

// The number of message boxes shown since the last reset.
int messageBoxCount();
void resetMessageBoxCount();

// Prints what failed, removes the temporary folder and aborts.
[[noreturn]] void fail(const char* condition, const char* file, int line, const QString& detail);

// The fuzzer's bytes as a byte array (a deep copy: the fuzzer's buffer is only lent).
inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz

#define FUZZ_CHECK(condition) FUZZ_CHECK_MSG(condition, QString())
#define FUZZ_CHECK_MSG(condition, detail)                                                          \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::fail(#condition, __FILE__, __LINE__, (detail));                                \
    } while (false)
