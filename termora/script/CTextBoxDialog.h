#pragma once
// CTextBoxDialog: the resizable modeless window of "textbox". It shows plain text, or Rich Text
// (a text beginning with "{\rtf", read by ScriptRtfText), sizes itself to the text (at most half
// the screen wide, then wrapped) and offers OK and Cancel or Back, or no buttons. A waiting script
// hears OK, Cancel or Back (ScriptPromptCommands); a window that does not wait lives by itself.
//
// Every text box gets a handle of its own ("%.8x" in scripts); "closewindow" closes a window only
// through FindByHandle, so a script can close the text boxes of this program and nothing else.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <cstdint>

class CTermoraScript;
class QPushButton;
class QTextBrowser;

class CTextBoxDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's controls by their dialog ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Text = 2100,
            CancelOrBack = 2102,
        };
    };

    // `script` null: the window does not wait. `size` with a width or height above 0 sets the
    // window's size; `placed` false centres it over the parent.
    CTextBoxDialog(QWidget* parent, CTermoraScript* script, const QString& text,
                   const QString& title, bool buttons, bool placed, const QPoint& at,
                   const QSize& size, bool back);
    ~CTextBoxDialog() override;

    std::uint32_t Handle() const { return m_handle; }
    static CTextBoxDialog* FindByHandle(std::uint32_t handle);
    void Detach() { m_script = nullptr; }
    bool IsRichText() const { return m_rich; }

    void accept() override;
    void reject() override;
    void OnBack();

private:
    CTermoraScript* Take();

    CTermoraScript* m_script;
    std::uint32_t m_handle;
    bool m_back;
    bool m_rich = false;
    QTextBrowser* m_text;
};
