#pragma once
// The macro editor's text box: while its dialog has "Use terminal emulation keys" on, keys and
// characters go to the dialog, which writes them in macro form; otherwise it is an ordinary
// multi-line box (Enter makes a line break).

#include <QPlainTextEdit>

class CTermoraEditMacroDialog;

class CMacroEdit : public QPlainTextEdit
{
public:
    CMacroEdit(CTermoraEditMacroDialog& dialog, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    CTermoraEditMacroDialog& m_dialog;
};
