#pragma once

#include <QString>

#include <cstdint>

// One entry of a local or remote file listing (CSortedFileList).
class CFileListItem
{
public:
    static constexpr uint32_t kFolder = 0x10;
    static constexpr uint32_t kLocalDateFlags = 0x80000000u;

    // Sort keys.
    enum Key { kName = 0, kOrigin = 1, kSize = 2, kType = 3, kDate = 4, kAttributeText = 5 };

    CFileListItem() = default;

    // Stores the display fields again (after a rename, or a description from the server); size,
    // origin and attributes stay; the date flags only when given.
    void Set(const QString& name, const QString& displayName, const QString& typeName,
             const QString& attributeText, uint64_t modified, int iconIndex,
             const uint32_t* dateFlags);

    // Negative when this entry goes before the other under the key and direction.
    int Compare(const CFileListItem& other, int key, bool ascending) const;

    bool IsFolder() const { return (Attributes & kFolder) != 0; }

    QString Name;
    QString DisplayName;
    QString Origin;          // local: the full path; remote: empty
    QString AttributeText;   // remote: permissions or a description
    uint64_t Size = 0;
    QString TypeName;
    uint64_t Modified = 0;   // FILETIME: 100 ns units since 1601-01-01 UTC
    uint32_t Attributes = 0;
    uint32_t DateFlags = 0;
    int IconIndex = 0;
};
