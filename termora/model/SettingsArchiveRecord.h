#pragma once
// The one record of the settings archive "Termora.dat" in the data folder.
//
// The archive keeps a version number (whether an older archive must be imported), a time stamp and
// a set of values nothing else in the program uses. Little-endian, in file order:
//   version (double) | word A | text A | 14 words | time stamp | word B | word C | text B |
//   words D-H | 6 reserved words (written as 0, never read)
// With both texts empty that is 140 bytes. Texts are framework strings: 0xFF, the marker 0xFFFE,
// the length in characters (one byte below 0xFF, else 0xFF and a 16-bit length below 0xFFFE, else
// 0xFFFF and a 32-bit length below 0xFFFFFFFF, else 0xFFFFFFFF and a 64-bit length), then UTF-16LE.
// A text without the marker has single-byte Windows-1252 characters. The time stamp is 0x8000000A
// and a signed 64-bit count of seconds since 1970 (UTC); an older writer put the time as a signed
// 32-bit count in place of the marker.
//
// The settings store writes the record only over an archive it found truncated or imported, and
// opens the file without truncating it: whatever lies behind the record is never read.

#include "termora/model/ArchiveReader.h"

#include <QString>
#include <array>
#include <cstdint>

class QByteArray;
class QIODevice;

class SettingsArchiveRecord
{
public:
    // The version every write records: 4.0080020241119 (bits 0x40100831AEBF731D).
    static const double kCurrentVersion;

    // The framework's archive exception causes a read can end with; ArchiveExceptionText words
    // them.
    enum Cause : int {
        kNoError = ArchiveReader::kNoError,
        kGenericError = ArchiveReader::kGenericError,   // a text longer than any text can be
        kEndOfFile = ArchiveReader::kEndOfFile,         // the data ends inside the record
    };

    // Reads the record up to the reserved words. Each field is stored as soon as it is read, so
    // after a failure the fields before it hold what the file gave and the rest keep their values.
    // Never reads beyond the data: a length that runs past the end is the end-of-file cause.
    int read(QIODevice& device);
    int read(const QByteArray& bytes);

    // Writes the whole record with the current version (which this record also takes). False when
    // the device refuses a write.
    bool write(QIODevice& device);
    QByteArray toBytes();

    double version = 0.0;
    std::int64_t timeStamp = 0;   // seconds since 1970-01-01 00:00 UTC
    QString textA;
    QString textB;
    std::uint32_t wordA = 0;
    std::array<std::uint32_t, 14> words{};
    std::uint32_t wordB = 0;
    std::uint32_t wordC = 0;
    std::array<std::uint32_t, 5> wordsDToH{};   // D, E, F, G, H

private:
    int read(const QByteArray& bytes, qint64& used);
};
