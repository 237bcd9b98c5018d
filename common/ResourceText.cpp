/*
 * Looks up a program text by its number and, when the table has none, returns a message naming
 * that number, so the caller gets a text either way.
 */
#include "common/ResourceText.h"

#include "platform/StringTable.h"

namespace {

constexpr char kVendorName[] = "Orvane";
constexpr char kSupportContact[] = "support@orvane.example";

} // namespace

QString LoadResourceString(std::uint16_t id)
{
    if (std::optional<QString> text = platform::StringTable::lookup(id))
        return *std::move(text);
    return QString::asprintf("String not found, ID=%d. Please inform %s - %s.", int(id), kVendorName,
                             kSupportContact);
}
