#pragma once

#include <QDialog>

class QCheckBox;

// The offer to become the desktop's handler of ftp: links. Accepted for Yes, Rejected for No,
// Escape or closing; "Do not show this warning again" is read back in every case.
class CDefaultAppDialog : public QDialog
{
public:
    explicit CDefaultAppDialog(QWidget* parent = nullptr);

    int m_doNotShowAgain = 0;

    int DoModal();
    void done(int result) override;

private:
    QCheckBox* m_check = nullptr;
};
