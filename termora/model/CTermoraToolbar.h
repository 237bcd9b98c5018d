#pragma once
// A named toolbar of the emulator as the settings store keeps it: its name, kind, ids and layout
// values, its buttons and their labels and command strings, in its own file "<name>.ttb" in the
// data folder, one section "Toolbar", read and written only through the application's profile
// functions with the file's full path. The bar's window (the shell's CTermoraToolbarWindow) is
// made from it and gives its buttons back when they change.
//
// The kinds: 0 the standard bar; 16, 32, 259 the keypad bars of the 3270, 5250 and VT groups; 2,
// 3, 4 the custom bars of those groups. Custom buttons have the command ids kFirstCustomCommand to
// kLastCustomCommand and carry a command string (a script "SCRIPT:name", a macro "MACRO:name" or a
// program command line).

#include "common/ToolbarButton.h"
#include "termora/model/CommandIds.h"

#include <QMap>
#include <QString>
#include <cstdint>
#include <vector>

class CTermoraToolbar
{
public:
    static constexpr const char* kSection = "Toolbar";
    static constexpr const char* kExtension = "ttb";
    static constexpr int kFirstCustomCommand = int(menuid::FirstCustomCommand);
    static constexpr int kLastCustomCommand = int(menuid::LastCustomCommand);
    static constexpr int kDefaultButtonWidth = 23;
    static constexpr int kDefaultButtonHeight = 22;

    CTermoraToolbar() = default;
    // The bar as the settings store makes a built-in one: image resource and control id both id.
    CTermoraToolbar(const QString& name, std::uint32_t type, std::uint16_t id, int dockable,
                    int columns, int labels);
    // A copy for the settings pages: everything but the saved buttons.
    CTermoraToolbar(const CTermoraToolbar& other);
    CTermoraToolbar& operator=(const CTermoraToolbar&) = delete;

    const QString& GetName() const { return m_name; }
    // Renames; the file name is made anew from the new name at the next save.
    void SetName(const QString& name);
    std::uint32_t GetType() const { return m_type; }
    // The toolbar resource whose buttons the bar offers: 201, 205, 206, 207 or 209.
    std::uint16_t GetImageId() const { return m_imageId; }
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
    int GetButtonWidth() const { return m_buttonWidth; }
    int GetButtonHeight() const { return m_buttonHeight; }
    // A keypad bar whose file gives labels: its buttons show text only.
    bool IsTextOnly() const { return m_textOnly; }
    bool IsCustomType() const { return m_type >= 2 && m_type <= 4; }
    static bool IsCustomCommand(int command)
    {
        return command >= kFirstCustomCommand && command <= kLastCustomCommand;
    }

    // The buttons read from the file (or given back by the window), applied once the window
    // exists; empty when the bar keeps the buttons of its resource.
    const std::vector<ToolbarButton>& SavedButtons() const { return m_savedButtons; }
    void SetSavedButtons(std::vector<ToolbarButton> buttons);
    // The saved buttons, or the buttons of the bar's resource when none are saved.
    std::vector<ToolbarButton> Buttons() const;

    // Label and command strings by command id; a trimmed empty text removes the entry.
    QString GetButtonLabel(int command) const { return m_labelTexts.value(command); }
    QString GetButtonCommand(int command) const { return m_commandTexts.value(command); }
    void SetButtonLabel(int command, const QString& text);
    void SetButtonCommand(int command, const QString& text);
    bool HasLabels() const { return !m_labelTexts.isEmpty(); }

    // The file name (no folder); made once from the name and "ttb".
    QString GetFilePath();

    // False when the file breaks a reading rule (the whole file is rejected then).
    bool ReadFile(const QString& dataFolder, const QString& fileName);
    // Writes when modified; the flag is cleared only when every write succeeded.
    bool WriteFile(const QString& dataFolder, const QString& fileName);

    // The kind's text in the file, and the kind of a text (any case); -1 for none.
    static QString TypeText(std::uint32_t type);
    static int TypeFromText(const QString& text);
    static std::uint16_t ImageIdOfType(std::uint32_t type);
    // The key-function table a button's name is looked up in: 0, 16, 32 or 259; -1 for none.
    static int FunctionFamily(std::uint32_t type);
    // The command id a button value's first field names, 0 for a separator, -1 for none.
    int CommandFromName(const QString& field) const;
    QString NameOfCommand(int command) const;
    // Row ends after every N buttons, a separator always ending its row.
    static void WrapColumns(std::vector<ToolbarButton>& buttons, int columns);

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
    std::uint16_t m_imageId = 0;
    std::uint16_t m_id = 0;
    int m_dockable = 0;
    int m_columns = 0;
    int m_labels = 0;
    int m_buttonWidth = kDefaultButtonWidth;
    int m_buttonHeight = kDefaultButtonHeight;
    std::vector<ToolbarButton> m_savedButtons;
    QMap<int, QString> m_labelTexts;
    QMap<int, QString> m_commandTexts;
    bool m_modified = false;
    bool m_textOnly = false;
    QString m_fileName;
};
