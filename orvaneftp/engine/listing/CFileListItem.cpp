/*
 * Updates an entry's display fields and orders two entries for a listing, going from the chosen
 * key to folders first and then to the name.
 */
#include "orvaneftp/engine/listing/CFileListItem.h"

namespace {

// Sizes and times are unsigned 64-bit values, so subtracting would wrap for 1 - 2; comparing gives
// -1.
template <typename T> int Sign(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

void CFileListItem::Set(const QString& name, const QString& displayName, const QString& typeName,
                        const QString& attributeText, uint64_t modified, int iconIndex,
                        const uint32_t* dateFlags)
{
    Name = name;
    DisplayName = displayName;
    TypeName = typeName;
    AttributeText = attributeText;
    Modified = modified;
    IconIndex = iconIndex;
    if (dateFlags != nullptr)
        DateFlags = *dateFlags;
}

int CFileListItem::Compare(const CFileListItem& other, int key, bool ascending) const
{
    int result = 0;
    switch (key) {
    case kOrigin:
        result = Origin.compare(other.Origin, Qt::CaseInsensitive);
        break;
    case kSize:
        result = Sign(Size, other.Size);
        break;
    case kType:
        if (IsFolder() != other.IsFolder())
            result = IsFolder() ? -1 : 1;
        else
            result = TypeName.compare(other.TypeName, Qt::CaseInsensitive);
        break;
    case kDate:
        result = Sign(Modified, other.Modified);
        break;
    case kAttributeText:
        result = AttributeText.compare(other.AttributeText, Qt::CaseSensitive);
        break;
    default:
        break;
    }
    // kName sets no result above and arrives here as 0, so folders come before files and names
    // decide within each group.
    if (result == 0 && IsFolder() != other.IsFolder())
        result = IsFolder() ? -1 : 1;
    if (result == 0)
        result = Name.compare(other.Name, Qt::CaseInsensitive);
    // Negating the final result turns the tie-breaks around as well: descending by name puts
    // folders last.
    return ascending ? result : -result;
}
