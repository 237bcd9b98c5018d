#pragma once
// The character encoding of the desktop's locale, as the environment sets it (LC_ALL, LC_CTYPE,
// LANG), read afresh on each call whatever locale the process itself has set.

namespace platform {

class DesktopLocale
{
public:
    // The locale's character set is UTF-8.
    static bool IsUtf8();
};

} // namespace platform
