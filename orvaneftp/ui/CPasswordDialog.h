#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// Asks for a password or, under the prompt "Username", a user name: the typed text is hidden
// only under the default prompt "Password". DoModal gives Accepted with m_value, or Rejected.
class CPasswordDialog : public QDialog
{
public:
    explicit CPasswordDialog(QWidget* parent = nullptr);

    QString m_value;
    QString m_prompt;
    QString m_caption;

    int DoModal();
    void accept() override;

private:
    QLabel* m_promptLabel = nullptr;
    QLineEdit* m_edit = nullptr;
};
