#pragma once
// The macro editor (dialog 320): the macro's text with a line break after every ">", so each key
// token ends a line. With "Use terminal emulation keys" on, a key that the session's keyboard map
// assigns is written as its key token ("<Enter>" and a line break), a key assigned to a character
// as that character, and typed characters in macro form ("<<" for "<", "<^M>" for a control
// character). OK and "Save As..." accept only a text that is not empty and that the macro's
// Validate takes. Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class CMacroEdit;
class CTermoraKeyboardMap;
class CTermoraMacro;
class CTermoraPersistentData;
class QCheckBox;
class QKeyEvent;
class QPushButton;

class CTermoraEditMacroDialog : public QDialog
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 320,
            Text = 1530,
            Emulation = 1529,
            InsertPause = 1842,
            SaveAs = 1713,
            Help = 1531,
        };
    };

    explicit CTermoraEditMacroDialog(QWidget* parent = nullptr);

    void SetMacro(const CTermoraMacro* macro) { m_macro = macro; }
    void SetKeyboardMap(const CTermoraKeyboardMap* map) { m_map = map; }
    void SetHelp(std::function<void()> help) { m_help = std::move(help); }
    // Fills the box from the macro; DoModal does it first.
    void InitDialog();
    // Runs it through platform::runModalDialog; true when it was accepted (OK or Save As).
    bool DoModal();

    // After acceptance: the text in macro form, and whether "Save As..." accepted it.
    const QString& MacroText() const { return m_macroText; }
    bool SaveAs() const { return m_saveAs; }

    bool EmulationKeys() const;
    // A key typed into the box while emulation keys are on.
    void TypedKey(const QKeyEvent& event);
    // The key of the map with these modifier bits written as a key token (or its character);
    // false when the map does not assign it (or assigns a macro or a script).
    bool InsertKey(std::uint16_t virtualKey, std::uint8_t modifiers);
    // A typed character in macro form; only without modifiers, with Ctrl or with Shift.
    void InsertChar(char16_t character, std::uint8_t modifiers);

    // The editor's line form of a macro text, and back.
    static QString ToLineForm(const QString& macroText);
    static QString FromLineForm(const QString& lineForm);

    // Edits the macro with the map: OK replaces its text and marks it changed; Save As makes a
    // new macro of the text in its group, names and saves it, and adds it to the store at the
    // head of the recent list (then `menusChanged` runs). True when either happened.
    static bool Edit(CTermoraMacro& macro, const CTermoraKeyboardMap* map,
                     CTermoraPersistentData& store, QWidget* parent,
                     const std::function<void()>& menusChanged,
                     const std::function<void()>& help = {});

    void accept() override;
    void reject() override;

private:
    bool AcceptText();
    void InsertText(const QString& text);
    void UpdateOk();

    const CTermoraMacro* m_macro = nullptr;
    const CTermoraKeyboardMap* m_map = nullptr;
    std::function<void()> m_help;
    bool m_saveAs = false;
    QString m_macroText;
    CMacroEdit* m_edit;
    QCheckBox* m_emulation;
    QPushButton* m_ok;
};
