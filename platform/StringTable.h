#pragma once
// The program's table of user-visible texts, by number.
//
// Each program compiles its texts into one table and installs it at start-up. A language file of
// the same shape can replace texts: UTF-8 lines "number=text", with \n, \t and \\ as escapes; lines
// beginning with '#' or ';' and blank lines are skipped. A text of the language file wins over the
// program's own.

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

struct StringTableEntry
{
    std::uint16_t id;
    const char* text; // UTF-8
};

class StringTable
{
public:
    // Installs a table of texts: the program's own, and the common components' beside it (the
    // array must live for the whole run). A number in two tables has the text of the later one.
    static void install(const StringTableEntry* entries, std::size_t count);
    template <std::size_t N> static void install(const StringTableEntry (&entries)[N])
    {
        install(entries, N);
    }
    // Reads a language file; false (and no change) when it cannot be read.
    static bool loadLanguageFile(const QString& path);
    static void clearLanguage();

    // The text of the number, from the language file first, then the program's table; nothing
    // when neither has a non-empty text.
    static std::optional<QString> lookup(std::uint16_t id);
};

} // namespace platform
