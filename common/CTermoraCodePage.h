#pragma once
// A host code page: translation between the host's EBCDIC codes and the PC's characters.
//
// Sessions keep 3270 and 5250 screens in host codes and convert through their code page when they
// paint, copy, type, print or transfer files; the SCS printer worker converts printer data through
// one; the code page dialogs load candidates and show their tables.
//
// Every object holds a single-byte table in each direction. Loaded from a code page file it may
// also hold a double-byte table pair, whose PC side is a double-byte Windows code page (932, 936,
// 949, 950 ...), or a Unicode table pair that maps host codes to code points directly; only
// objects built DBCS-capable load those. The built-in default is IBM code page 037 with the
// brackets at 0xAD and 0xBD.
//
// A code page file ("cpg") is 8-bit text, read in the ANSI code page (Windows-1252):
//
//     * comment
//     CodePage 37                  host code page number
//     Name "US English"            description shown to the user
//     CGCSGID 697 37               GCSGID and CPGID (CPGID also sets CodePage when none was given)
//     DBCSCGCSGID 1001 300         the double-byte set's numbers
//     WindowsCP 932                Windows code page of the PC side (0: the ANSI code page)
//     Alternate other.cpg          code page to toggle to, in the same folder
//     Begin                        single-byte block; "Begin DBCS" / "Begin UNICODE" the others
//     C1 A                         host code, then a character (or 2 to 8 hexadecimal digits)
//     40: 20 A0 E2 ...             host codes 0x40 to 0x4F
//     End                          ends the block; the rest of the file is ignored
//
// In a DBCS block each line is a host code (2 or 4 digits, optional ':') followed by the Windows
// codes of consecutive host codes; in a UNICODE block a code point "U+0041" followed by 32-bit
// values for consecutive code points: host code in bits 0-15, bits 16-23 zero, bits 24-31 the
// direction (0 or 2 both ways, 1 or 4 Unicode to host only, 3 host to Unicode only, 5 and above
// ignored). A one-character value stands for that character's code: its byte in a single-byte or
// DBCS block, its Unicode code point after "U+".
//
// The file is outside input: every line is checked against the bounds of the tables, and the first
// fault is shown in a message box with the file's line and the load fails. Loading runs on the
// caller's thread; the conversions are pure lookups that any thread may call once loading is done.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>

class CTermoraCodePage
{
public:
    // Reasons of the load error message (string ids).
    enum LoadErrorReason : std::uint16_t {
        InvalidEbcdicValue = 20697,
        MissingAsciiValue = 20698,
        InvalidAsciiValue = 20699,
        DuplicateEbcdicValue = 20700,
        DuplicateAsciiValue = 20701,
        InvalidUnicodeValue = 20786,
    };
    // The built-in table's description (string id), also the dialog's entry for it.
    static constexpr std::uint16_t kDefaultDescriptionText = 20696;    // "Default Code Page"

    // Holds the built-in default. Only a DBCS-capable object loads DBCS and UNICODE blocks.
    explicit CTermoraCodePage(bool dbcsCapable = false);
    ~CTermoraCodePage();
    CTermoraCodePage(const CTermoraCodePage&) = delete;
    CTermoraCodePage& operator=(const CTermoraCodePage&) = delete;

    // Whether LoadFile tells the user about a fault. A thread other than the GUI thread (the
    // printer worker) loads quietly and reports the failure its own way.
    enum class LoadErrors { Show, Quiet };

    // Loads a code page file; an empty path installs the built-in default. False after an error,
    // which was shown to the user (unless quiet), except for a DBCS or UNICODE block in an object
    // that is not DBCS-capable, which fails silently. A failed load keeps the single-byte tables,
    // the path, the description and the numbers, and leaves no double-byte or Unicode tables.
    bool LoadFile(const QString& path, LoadErrors errors = LoadErrors::Show);
    // Installs the built-in default: tables, description, numbers; the file path is emptied and
    // the double-byte and Unicode tables are dropped. The alternate path stays.
    void SetDefault();
    // Copies another code page: both single-byte tables, path, description, numbers, the
    // double-byte and the Unicode table pairs, and both flags; not the alternate path. A table
    // pair the source lacks is dropped here too.
    void CopyFrom(const CTermoraCodePage& other);

    // The host code of a character (a Unicode code point). Unmappable characters give 0x3F, except
    // that a Unicode table gives 0 for the code points the file left unmapped.
    std::uint16_t ToHost(char32_t character) const;
    // The character of a host code; '?' when there is none.
    char16_t FromHost(std::uint16_t hostCode) const;
    // One character per host byte.
    QString HostBytesToString(QByteArrayView hostBytes) const;
    // One host code per character (a QChar holds each code).
    QString StringToHost(QStringView text) const;

    // Shows "Error loading Code Page file ..." with the file, the line number, the line and the
    // reason.
    static void ShowLoadError(std::uint16_t reasonId, int lineNumber, const QString& path,
                              const QString& lineText);

    // Read access.
    const std::array<std::uint8_t, 256>& GetTextToHostTable() const { return m_textToHost; }
    const std::array<std::uint8_t, 256>& GetHostToTextTable() const { return m_hostToText; }
    // The optional tables, 65536 entries each, or null.
    const std::uint16_t* GetWindowsToHostTable() const { return m_windowsToHost.get(); }
    const std::uint16_t* GetHostToWindowsTable() const { return m_hostToWindows.get(); }
    const std::uint16_t* GetUnicodeToHostTable() const { return m_unicodeToHost.get(); }
    const std::uint32_t* GetHostToUnicodeTable() const { return m_hostToUnicode.get(); }
    QString GetFilePath() const { return m_filePath; }
    QString GetAlternatePath() const { return m_alternatePath; }
    QString GetDescription() const { return m_description; }
    std::int32_t GetGcsgid() const { return m_gcsgid; }
    std::int32_t GetCpgid() const { return m_cpgid; }
    // 0 means the ANSI code page (Windows-1252).
    std::uint32_t GetWindowsCodePage() const { return m_windowsCodePage; }
    std::int32_t GetHostCodePage() const { return m_hostCodePage; }
    std::int32_t GetDbcsGcsgid() const { return m_dbcsGcsgid; }
    std::int32_t GetDbcsCpgid() const { return m_dbcsCpgid; }
    bool IsDbcsCapable() const { return m_dbcsCapable; }
    // Set while a double-byte or Unicode table pair is present.
    bool IsDoubleByte() const { return m_doubleByte; }

private:
    // Takes a host-to-text table and builds the reverse one (a later host code wins).
    void SetSingleByteTable(const std::array<std::uint8_t, 256>& hostToText);
    void FreeOptionalTables();
    // Sets the Windows code page and the characters of its 256 single bytes.
    void SetWindowsCodePage(std::uint32_t codePage);
    // The character of one or two bytes (high byte first when above 0xFF) of the Windows code page.
    char16_t WindowsCodeToChar(std::uint16_t code) const;

    std::array<std::uint8_t, 256> m_textToHost{};
    std::unique_ptr<std::uint16_t[]> m_windowsToHost;
    std::array<std::uint8_t, 256> m_hostToText{};
    std::unique_ptr<std::uint16_t[]> m_hostToWindows;
    std::unique_ptr<std::uint16_t[]> m_unicodeToHost;
    std::unique_ptr<std::uint32_t[]> m_hostToUnicode;
    QString m_filePath;
    QString m_alternatePath;
    QString m_description;
    std::int32_t m_gcsgid = 0;
    std::int32_t m_cpgid = 0;
    std::uint32_t m_windowsCodePage = 0;
    std::int32_t m_hostCodePage = 0;
    std::int32_t m_dbcsGcsgid = 0;
    std::int32_t m_dbcsCpgid = 0;
    bool m_dbcsCapable = false;
    bool m_doubleByte = false;
    // The characters of the Windows code page's single bytes, worked out when the code page is set.
    std::array<char16_t, 256> m_byteChars{};
};
