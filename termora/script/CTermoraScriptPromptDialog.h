#pragma once
// CTermoraScriptPromptDialog: the modeless one-line prompt of "askfor". OK hands the text to the
// script (ScriptPromptCommands::OnPromptOk), Cancel ends the script, and the third button either
// pastes the clipboard into the line or, with a Back label, sends the script back. A password
// prompt shows asterisks. The dialog calls back at most once and then deletes itself later; the
// script destroys one that is still open when it goes first.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QPoint>
#include <cstdint>

class CTermoraScript;
class QLineEdit;

class CTermoraScriptPromptDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's controls by their dialog ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Group = 1306,
            Prompt = 1305,
            Line = 1304,
            PasteOrBack = 1322,
            Help = 2105,
        };
    };

    CTermoraScriptPromptDialog(QWidget* parent, CTermoraScript& script, const QString& prompt,
                               bool password, const QString& initialText, bool placed,
                               const QPoint& at, bool back);

    void Detach() { m_script = nullptr; }
    void accept() override;
    void reject() override;
    void OnPasteOrBack();
    // Help: the program's help through the frame.
    void ShowHelp();

private:
    // The script, once: null afterwards; the window closes and is deleted later.
    CTermoraScript* Take();

    CTermoraScript* m_script;
    QLineEdit* m_edit;
    bool m_back;
};
