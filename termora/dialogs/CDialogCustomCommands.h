#pragma once
// Assigns a command to a button of a customisable toolbar: a script of the data folder, a macro
// or a command line, with an optional label. The command text is "SCRIPT:name", "MACRO:name" or
// the command line as typed; read back, the prefixes count in any case.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class CTermoraPersistentData;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDialogCustomCommands : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 363,
            Script = 1998, // Macro and Command follow it
            Macro = 1999,
            Command = 2000,
            CommandLine = 2001,
            ScriptList = 2002,
            MacroList = 2003,
            Browse = 2005,
            Label = 2118,
        };
    };

    enum Kind { Script = 0, Macro = 1, Command = 2 };

    CDialogCustomCommands(CTermoraPersistentData& store, QWidget* parent = nullptr);

    // The button's current command text and its label; before DoModal.
    void SetCommandLine(const QString& text) { m_commandLine = text; }
    void SetLabel(const QString& label) { m_label = label; }
    // The type of the toolbar whose button is assigned: a custom bar of a terminal group (2, 3 or
    // 4) offers only that group's macros; any other type, or none given, offers every macro.
    void SetToolbarType(std::uint32_t type) { m_toolbarType = type; }

    // Runs it modally through platform::runModalDialog; true on OK.
    bool DoModal();

    QString GetCommandString() const;
    QString Label() const { return m_label; }
    Kind CurrentKind() const { return m_kind; }

    // A command text taken apart: its kind and the name or command line.
    static Kind ParseCommand(const QString& text, QString& rest);

    void accept() override;

private:
    void StartDialog();
    void ReadControls();
    void PushControls();
    void ShowKindControls();
    void OnBrowse();

    CTermoraPersistentData& m_store;
    Kind m_kind = Script;
    std::uint32_t m_toolbarType = 0;
    QString m_commandLine;
    QString m_scriptName;
    QString m_macroName;
    QString m_label;

    QRadioButton* m_kindButtons[3];
    QLineEdit* m_commandBox;
    QComboBox* m_scriptList;
    QComboBox* m_macroList;
    QPushButton* m_browse;
    QLineEdit* m_labelBox;
};
