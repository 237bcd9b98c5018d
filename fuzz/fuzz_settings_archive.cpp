// The settings archive record: whatever a read accepts is written back and read again to the same
// fields; a read from a device and from bytes agree; a read never runs past the data.
#include "fuzz/FuzzSupport.h"

#include "termora/model/SettingsArchiveRecord.h"

#include <QBuffer>
#include <cstring>

namespace {

bool sameFields(const SettingsArchiveRecord& a, const SettingsArchiveRecord& b)
{
    // The version is compared by its bits: a NaN read from the file is still the same NaN.
    return std::memcmp(&a.version, &b.version, sizeof a.version) == 0
        && a.timeStamp == b.timeStamp && a.textA == b.textA && a.textB == b.textB
        && a.wordA == b.wordA && a.words == b.words && a.wordB == b.wordB && a.wordC == b.wordC
        && a.wordsDToH == b.wordsDToH;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    const QByteArray input = fuzz::bytes(data, size);

    SettingsArchiveRecord fromBytes;
    const int cause = fromBytes.read(input);
    FUZZ_CHECK(cause == SettingsArchiveRecord::kNoError
               || cause == SettingsArchiveRecord::kGenericError
               || cause == SettingsArchiveRecord::kEndOfFile);

    QByteArray copy = input;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    SettingsArchiveRecord fromDevice;
    FUZZ_CHECK(fromDevice.read(device) == cause);
    FUZZ_CHECK(sameFields(fromBytes, fromDevice));
    if (cause != SettingsArchiveRecord::kNoError)
        return 0;

    const QByteArray written = fromBytes.toBytes();
    FUZZ_CHECK(fromBytes.version == SettingsArchiveRecord::kCurrentVersion);
    SettingsArchiveRecord again;
    FUZZ_CHECK(again.read(written) == SettingsArchiveRecord::kNoError);
    FUZZ_CHECK(sameFields(fromBytes, again));
    FUZZ_CHECK(again.toBytes() == written);
    return 0;
}
