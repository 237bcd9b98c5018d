#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// "Change Folder": the folder name the user types, taken as it is. Accepted or Rejected.
class CChangeFolderDialog : public QDialog
{
public:
    explicit CChangeFolderDialog(QWidget* parent = nullptr);

    QString m_folder;

    int DoModal();
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
};
