#pragma once
// The keyboard map editor (dialog 323). It edits a working copy of one map, one function group at
// a time (system commands, terminal keys, characters, macros, scripts), each function with the
// keys assigned to it: Add Key (or a double click) captures a key for the selected function,
// Clear Entry removes its keys, Reset Entry, Reset Group and Reset All bring back the defaults,
// and a VT terminal key's byte sequence can be changed. OK copies the working copy into the map it
// edits and saves the settings; Cancel forgets it. Save As stores the working copy as a new map
// and goes on editing that one, so after OK the caller finds the map it ended on in EditedMap().
//
// Controls keep their dialog ids (Control below) as object names.

#include "termora/dialogs/CKeyListDialog.h"
#include "common/ControlId.h"
#include "termora/model/CTermoraKeyboardMap.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CTermoraPersistentData;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CKeyMapperDialog : public QDialog
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 323,
            Groups = 1544,
            List = 1545,
            SaveAs = 1547,
            ResetAll = 1549,
            ResetGroup = 1548,
            ResetEntry = 1552,
            ClearEntry = 1551,
            AddKey = 1550,
            SequenceLabel = 1584, // "Ctrl Seq:"
            Sequence = 1582,
            Change = 1583,
            Help = 1546,
            ListByKey = 1767,
        };
    };

    // Asks for a script file; empty when cancelled.
    using ScriptBrowser = std::function<QString()>;

    CKeyMapperDialog(std::shared_ptr<CTermoraKeyboardMap> map, CTermoraPersistentData& store,
                     QWidget* parent = nullptr);

    // The key capture of Add Key; the key capture dialog unless set.
    void SetKeyCapture(CTermoraKeyboardMap::KeyCapture capture) { m_capture = std::move(capture); }
    void SetScriptBrowser(ScriptBrowser browse) { m_browseScript = std::move(browse); }
    void SetHelp(std::function<void()> help) { m_help = std::move(help); }
    // Runs after OK saved the settings: the main window's macro and script menus.
    void SetMenusChanged(std::function<void()> changed) { m_menusChanged = std::move(changed); }
    void SetKeyListPrinter(CKeyListDialog::Printer printer) { m_printer = std::move(printer); }

    // Runs it through platform::runModalDialog; true on OK.
    bool DoModal();

    // The map OK wrote into: the one it was opened with, or the map the last Save As made.
    std::shared_ptr<CTermoraKeyboardMap> EditedMap() const { return m_edited; }
    const CTermoraKeyboardMap& WorkingCopy() const { return m_working; }
    QTreeWidget* List() const { return m_list; }
    int CurrentGroup() const { return m_group; }

    // The actions, as their buttons run them.
    void SelectGroup(int group);
    void AddKey();
    void ClearEntry();
    void ResetEntry();
    void ResetGroup();
    void ResetAll();
    void ChangeControlSequence();
    void SaveAs();
    void ListByPcKey();

    void accept() override;

private:
    struct RowFunction
    {
        std::uint32_t functionId = 0;
        std::optional<QString> data;
    };

    void FillList();
    void RefreshKeys();
    QString KeysOf(const RowFunction& function) const;
    std::optional<RowFunction> SelectedFunction() const;
    void UpdateSelection();
    void UpdateCaption();

    std::shared_ptr<CTermoraKeyboardMap> m_edited;
    CTermoraKeyboardMap m_working;
    CTermoraPersistentData& m_store;
    int m_group = -1;
    CTermoraKeyboardMap::KeyCapture m_capture;
    ScriptBrowser m_browseScript;
    std::function<void()> m_help;
    std::function<void()> m_menusChanged;
    CKeyListDialog::Printer m_printer;

    QComboBox* m_groups;
    QTreeWidget* m_list;
    QPushButton* m_saveAs;
    QPushButton* m_resetAll;
    QPushButton* m_resetGroup;
    QPushButton* m_resetEntry;
    QPushButton* m_clearEntry;
    QPushButton* m_addKey;
    QLabel* m_sequenceLabel;
    QLineEdit* m_sequence;
    QPushButton* m_change;
    QPushButton* m_ok;
};
