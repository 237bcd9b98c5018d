#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;

// "Confirm Delete" for remote entries: "Are you sure you want to delete a.txt?" for one entry,
// "... these 3 files?" for several. Accepted for Yes, Rejected for No.
class CDeleteDialog : public QDialog
{
public:
    CDeleteDialog(const QStringList& names, QWidget* parent = nullptr);

    static QString QuestionText(const QStringList& names);
    int DoModal();

private:
    QStringList m_names;
    QLabel* m_text = nullptr;
};
