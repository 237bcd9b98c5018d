#pragma once
// The read-only edit of the key capture dialog: it types nothing and hands every key press and
// release, Tab, Escape and the dialog's mnemonic keys included, to its dialog.

#include <QLineEdit>

class CTypeKeyDialog;
class QKeyEvent;

class CTypeKeyEdit : public QLineEdit
{
public:
    CTypeKeyEdit(CTypeKeyDialog& dialog, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    CTypeKeyDialog& m_dialog;
};
