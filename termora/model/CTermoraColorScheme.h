#pragma once
// A colour scheme: the foreground and background colour of every screen
// attribute of one terminal group (3270, 5250 or VT).
//
// Attribute n owns the colour words 2n (foreground) and 2n + 1 (background). A
// colour word holds red in the low byte, then green, then blue; the high byte
// is always 0. The three built-in schemes, "3270 Default", "5250 Default" and
// "VT100 Default", carry the built-in colours of their group; every scheme can
// be reset to them, whole or by attribute.
//
// Each scheme lives in its own file in the data folder ("<name>.tcs", INI
// syntax, read and written through the application's profile functions with the
// file's full path):
//
//     [Color Scheme]
//     Name=<scheme name>
//     Type=3270 | 5250 | VT100
//     Color_<n>=<fg red>,<fg green>,<fg blue>,<bg red>,<bg green>,<bg blue>
//
// A file is outside input: a "Color_<n>" key that is missing or empty leaves
// attribute n at its built-in colours, a missing component reads as 0, and a
// component that is not a number from 0 to 255 takes the built-in value of that
// component. Names never hold line breaks (they become blanks), so a scheme can
// always be written.
//
// Copyable: dialogs edit a copy and hand it back. For the GUI thread only.

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

class CTermoraColorScheme
{
public:
    // A scheme of no type: no colours, not changed.
    CTermoraColorScheme() = default;
    // A scheme of the type (16 to 18, 32, 34, 259 or 260; stored as given) with
    // the built-in colours of its group; not changed. Any other type gets no
    // colours.
    CTermoraColorScheme(const QString& name, std::uint32_t type);
    // Copies and CopyFrom take name, type, file name, changed flag and every colour.
    CTermoraColorScheme(const CTermoraColorScheme& other) = default;
    CTermoraColorScheme& operator=(const CTermoraColorScheme& other) = default;
    void CopyFrom(const CTermoraColorScheme& other);

    const QString& GetName() const { return m_name; }
    std::uint32_t GetType() const { return m_type; }
    // The number of colour words: 30 (3270), 24 (5250), 42 (VT), 0 for other
    // types.
    int GetColorCount() const { return static_cast<int>(m_colors.size()); }
    // "3270 Default", "5250 Default" or "VT100 Default" by type, else empty.
    const QString& GetDefaultName() const { return m_defaultName; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // Takes the built-in colours of the type's group; marks changed. A type
    // outside the three groups keeps its colours (a default-constructed scheme:
    // none).
    void SetDefaults();

    // The colour word; 0 for an index outside the scheme.
    std::uint32_t GetColor(int index) const;
    // Stores the colour word (its high byte cleared); marks changed. An index
    // outside the scheme is ignored.
    void SetColor(int index, std::uint32_t color);
    // Copies the colour words out, as many as both hold.
    void GetColors(std::span<std::uint32_t> destination) const;
    // Copies colour words in, as many as both hold; marks changed.
    void SetColors(std::span<const std::uint32_t> source);
    // Sets every foreground (first 0) or every background (first 1) to the
    // colour; marks changed. Any other first word is ignored.
    void SetColorForAll(std::uint32_t color, int first);
    // -1: every colour back to the built-in one; 0: every foreground to the
    // built-in foreground of attribute 0 and every background to its built-in
    // background; n > 0: attribute n back to its built-in colours. Marks changed;
    // an attribute outside the scheme is ignored.
    void ResetColor(int attribute);
    // The built-in colour words of the scheme's group (empty for other types).
    std::span<const std::uint32_t> GetDefaults() const { return m_defaults; }

    // Sets the name and forgets the file name; marks changed.
    void Rename(const QString& name);
    // True when the name is the built-in scheme's name of the type (with case).
    bool IsDefault() const;

    // The file name in the data folder: made once from the name and the extension
    // "tcs", then kept.
    QString GetFileName();
    // Reads the file in the folder. False, and the scheme unchanged, when the
    // file has no name or no known type. Clears the changed flag.
    bool ReadFile(const QString& dataFolder, const QString& fileName);
    // Writes the file in the folder when the scheme is changed. True, and the
    // changed flag cleared, when every write succeeded (or there was nothing to
    // write); false otherwise (the profile functions told the user), and the
    // scheme stays changed.
    bool WriteFile(const QString& dataFolder, const QString& fileName);

    // The string ids of the attribute names of the type's group, in attribute
    // order; empty for other types.
    static std::span<const std::uint16_t> GetAttributeTextIds(std::uint32_t type);

private:
    QString m_name;
    std::uint32_t m_type = 0;
    std::vector<std::uint32_t> m_colors;
    std::span<const std::uint32_t> m_defaults;
    bool m_modified = false;
    QString m_fileName;
    QString m_defaultName;
};
