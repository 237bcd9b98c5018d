#pragma once
// A named keystroke macro as the settings store keeps it, in its own file "<name>.mac" in the data
// folder, one section "Macro", read and written only through the application's profile functions
// with the file's full path.

#include <QString>

class CTermoraMacro
{
public:
    static constexpr const char* kSection = "Macro";
    static constexpr const char* kExtension = "mac";

    CTermoraMacro() = default;
    explicit CTermoraMacro(const QString& name) : m_name(name) {}

    const QString& GetName() const { return m_name; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // The file name (no folder); made once from the name and "mac".
    QString GetFilePath();

    // False when the file names no macro. Clears the modified flag on success.
    bool Load(const QString& dataFolder, const QString& fileName);
    // Writes when modified; the flag is cleared only when every write succeeded.
    bool Save(const QString& dataFolder, const QString& fileName);

private:
    QString m_name;
    bool m_modified = false;
    QString m_fileName;
};
