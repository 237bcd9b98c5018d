// Code page files (.cpg). The first byte chooses an object that takes double-byte and Unicode
// blocks (odd) or one that does not (even); the rest is the file. A load that fails has told the
// user once and kept the single-byte tables it had; a load that succeeds has told nothing; the
// conversions then work on every code.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "common/CTermoraCodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString folder = fuzz::folder(QStringLiteral("cpg"));
    fuzz::FuzzInput input(data, size);
    const bool dbcsCapable = input.byte() % 2 == 1;
    const QString path = folder + QStringLiteral("in.cpg");
    fuzz::writeFile(path, input.rest());

    CTermoraCodePage codePage(dbcsCapable);
    const auto hostToText = codePage.GetHostToTextTable();
    const auto textToHost = codePage.GetTextToHostTable();
    fuzz::resetMessageBoxCount();
    const bool loaded = codePage.LoadFile(path);

    if (!loaded) {
        // Only a double-byte block in an object that takes none fails without a word.
        FUZZ_CHECK(fuzz::messageBoxCount() == 1 || (!dbcsCapable && fuzz::messageBoxCount() == 0));
        FUZZ_CHECK(codePage.GetHostToTextTable() == hostToText);
        FUZZ_CHECK(codePage.GetTextToHostTable() == textToHost);
        FUZZ_CHECK(!codePage.IsDoubleByte());
        FUZZ_CHECK(!codePage.GetWindowsToHostTable() && !codePage.GetHostToWindowsTable());
        FUZZ_CHECK(!codePage.GetUnicodeToHostTable() && !codePage.GetHostToUnicodeTable());
        return 0;
    }
    FUZZ_CHECK(fuzz::messageBoxCount() == 0);
    FUZZ_CHECK(dbcsCapable || !codePage.IsDoubleByte());

    // Every host code and every character of the first plane converts.
    QByteArray hostBytes;
    for (int code = 0; code < 256; ++code)
        hostBytes.append(char(code));
    const QString text = codePage.HostBytesToString(hostBytes);
    FUZZ_CHECK(text.size() == hostBytes.size());
    codePage.StringToHost(text);
    for (char32_t character = 0; character < 0x10000; character += 7)
        codePage.FromHost(codePage.ToHost(character));
    for (unsigned host = 0; host < 0x10000; host += 7)
        codePage.ToHost(codePage.FromHost(std::uint16_t(host)));
    return 0;
}
