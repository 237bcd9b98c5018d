#pragma once
// A named toolbar of the emulator as the settings store keeps it: its name, type, id and layout
// values, in its own file "<name>.ttb" in the data folder, one section "Toolbar", read and
// written only through the application's profile functions with the file's full path.

#include <QString>
#include <cstdint>

class CTermoraToolbar
{
public:
    static constexpr const char* kSection = "Toolbar";
    static constexpr const char* kExtension = "ttb";

    CTermoraToolbar() = default;
    CTermoraToolbar(const QString& name, std::uint32_t type, std::uint16_t id, int dockable,
                    int columns, int labels);

    const QString& GetName() const { return m_name; }
    std::uint32_t GetType() const { return m_type; }
    std::uint16_t GetId() const { return m_id; }
    void SetId(std::uint16_t id) { m_id = id; }
    int GetDockable() const { return m_dockable; }
    int GetColumns() const { return m_columns; }
    int GetLabels() const { return m_labels; }
    // The layout values; each marks the toolbar modified when it changes.
    void SetDockable(int dockable) { Change(m_dockable, dockable); }
    void SetColumns(int columns) { Change(m_columns, columns); }
    void SetLabels(int labels) { Change(m_labels, labels); }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // The file name (no folder); made once from the name and "ttb".
    QString GetFilePath();

    // False when the file names no toolbar. Clears the modified flag on success.
    bool ReadFile(const QString& dataFolder, const QString& fileName);
    // Writes when modified; the flag is cleared only when every write succeeded.
    bool WriteFile(const QString& dataFolder, const QString& fileName);

private:
    void Change(int& value, int now)
    {
        if (value != now) {
            value = now;
            m_modified = true;
        }
    }

    QString m_name;
    std::uint32_t m_type = 0;
    std::uint16_t m_id = 0;
    int m_dockable = 0;
    int m_columns = 0;
    int m_labels = 0;
    bool m_modified = false;
    QString m_fileName;
};
