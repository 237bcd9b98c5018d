// Colour scheme files (.tcs): a file that reads is written, read again to the same scheme, and
// that scheme writes the same file.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelTexts.h"

#include "termora/model/CTermoraColorScheme.h"

#include <vector>

namespace {

std::vector<std::uint32_t> colors(const CTermoraColorScheme& scheme)
{
    // The vector is sized before the call because GetColors fills the storage it is handed.
    std::vector<std::uint32_t> words(static_cast<std::size_t>(scheme.GetColorCount()));
    scheme.GetColors(words);
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpWithSettings();
    fuzz::installModelTexts();
    const QString folder = fuzz::folder(QStringLiteral("tcs"));
    fuzz::writeFile(folder + QStringLiteral("in.tcs"), fuzz::bytes(data, size));

    CTermoraColorScheme scheme;
    // Bytes that are no readable scheme end the run quietly; after a successful read, every later
    // step must succeed.
    if (!scheme.ReadFile(folder, QStringLiteral("in.tcs")))
        return 0;
    scheme.SetModified(true);
    FUZZ_CHECK(scheme.WriteFile(folder, QStringLiteral("first.tcs")));

    // A fresh object, so a value lost in writing cannot be masked by what `scheme` still holds.
    CTermoraColorScheme again;
    FUZZ_CHECK(again.ReadFile(folder, QStringLiteral("first.tcs")));
    FUZZ_CHECK(again.GetName() == scheme.GetName());
    FUZZ_CHECK(again.GetType() == scheme.GetType());
    // Vector equality covers the length too, so a differing colour count also fails.
    FUZZ_CHECK(colors(again) == colors(scheme));

    again.SetModified(true);
    FUZZ_CHECK(again.WriteFile(folder, QStringLiteral("second.tcs")));
    // Compared with first.tcs, not in.tcs: only the writer's own output must be reproduced byte
    // for byte.
    FUZZ_CHECK(fuzz::readFile(folder + QStringLiteral("second.tcs"))
               == fuzz::readFile(folder + QStringLiteral("first.tcs")));
    return 0;
}
