// The stored device settings of a print queue (the profile's "PrinterDevMode" value), read as a
// queue reads them when it loads.
//
// Whatever the bytes hold, the reader either refuses them and leaves the settings as they were,
// or accepts exactly the bytes the writer makes of what it read.
#include "fuzz/FuzzSupport.h"

#include "common/printing/PrinterDevMode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    const QByteArray bytes = fuzz::bytes(data, size);
    PrinterDeviceSettings settings;
    settings.printerName = QStringLiteral("untouched");
    if (!PrinterDevModeFromBytes(bytes, settings)) {
        FUZZ_CHECK(settings.printerName == QStringLiteral("untouched") && settings.copies == 1
                   && settings.options.isEmpty());
        return 0;
    }
    FUZZ_CHECK(settings.copies >= 1);
    FUZZ_CHECK_MSG(PrinterDevModeToBytes(settings) == bytes,
                   QStringLiteral("%1 bytes accepted but written differently").arg(bytes.size()));
    return 0;
}
