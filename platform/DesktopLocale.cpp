/*
 * Builds a temporary locale object from the environment and asks it for the name of its character
 * set.
 */
#include "platform/DesktopLocale.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace platform {

bool DesktopLocale::IsUtf8()
{
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (locale == locale_t(0))
        return false;
    const char* codeset = nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    // The codeset string may belong to the locale, so it is compared before this.
    freelocale(locale);
    return utf8;
}

} // namespace platform
