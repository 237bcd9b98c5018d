/*
 * Turns the settings record into bytes and back. Both public reads end in the private one, which
 * takes the fields from an ArchiveReader in the same order in which toBytes hands them to an
 * ArchiveWriter, so a change to one sequence needs the same change in the other. A failure inside
 * the reader travels as an exception and leaves here as a cause code.
 */
#include "termora/model/SettingsArchiveRecord.h"

#include "termora/model/ArchiveReader.h"
#include "termora/model/ArchiveWriter.h"

#include <QByteArray>
#include <QIODevice>
#include <QScopeGuard>

#include <bit>

namespace {

constexpr std::uint64_t kCurrentVersionBits = 0x40100831AEBF731DULL;
static_assert(std::bit_cast<double>(kCurrentVersionBits) == 4.0080020241119);

constexpr int kReservedWords = 6;

} // namespace

const double SettingsArchiveRecord::kCurrentVersion = std::bit_cast<double>(kCurrentVersionBits);

int SettingsArchiveRecord::read(QIODevice& device)
{
    // Taken before readAll moves the position. A record at offset 0 with two empty texts leaves
    // the device at 116, in front of the 24 reserved bytes.
    const qint64 start = device.pos();
    const QByteArray bytes = device.readAll();
    qint64 used = 0;
    const int cause = read(bytes, used);
    // Whatever lies behind the record stays unread.
    if (!device.isSequential())
        device.seek(start + used);
    return cause;
}

int SettingsArchiveRecord::read(const QByteArray& bytes)
{
    qint64 used = 0;
    return read(bytes, used);
}

int SettingsArchiveRecord::read(const QByteArray& bytes, qint64& used)
{
    ArchiveReader in(bytes);
    // Runs on the normal and the failure return alike, so the caller learns how far reading came
    // in both cases.
    const auto done = qScopeGuard([&] { used = in.Position(); });
    try {
        version = in.Real();
        wordA = in.Number<std::uint32_t>();
        textA = in.Text();
        for (std::uint32_t& word : words)
            word = in.Number<std::uint32_t>();
        timeStamp = in.Time();
        wordB = in.Number<std::uint32_t>();
        wordC = in.Number<std::uint32_t>();
        textB = in.Text();
        for (std::uint32_t& word : wordsDToH)
            word = in.Number<std::uint32_t>();
    } catch (const ArchiveReader::Failure& failure) {
        return failure.cause;
    }
    return kNoError;
}

QByteArray SettingsArchiveRecord::toBytes()
{
    // Replaces the version a read stored, so compare the old one before writing.
    version = kCurrentVersion;
    ArchiveWriter out;
    out.Real(version).Number<std::uint32_t>(wordA).Text(textA);
    for (const std::uint32_t word : words)
        out.Number<std::uint32_t>(word);
    out.Time(timeStamp).Number<std::uint32_t>(wordB).Number<std::uint32_t>(wordC).Text(textB);
    for (const std::uint32_t word : wordsDToH)
        out.Number<std::uint32_t>(word);
    for (int i = 0; i < kReservedWords; ++i)
        out.Number<std::uint32_t>(0);
    return out.Bytes();
}

bool SettingsArchiveRecord::write(QIODevice& device)
{
    const QByteArray bytes = toBytes();
    // A short write counts as a failure too.
    return device.write(bytes) == bytes.size();
}
