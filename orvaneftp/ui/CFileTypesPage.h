#pragma once

#include "orvaneftp/ui/CProgramPropertyPage.h"

#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

// File Types: the extensions transferred in text mode. It works on the application's list
// directly: every Add, Remove and Defaults is stored at once, and the sheet's Cancel keeps it.
class CFileTypesPage : public CProgramPropertyPage
{
public:
    explicit CFileTypesPage(COrvaneftpApp& app, QWidget* parent = nullptr);

    uint32_t HelpId() const override { return 182000; }

    void FillList();
    // Writes the list to the options and shows it again.
    void StoreList(const QStringList& list);
    void OnAdd();
    void OnRemove();
    void OnDefaults();

protected:
    void OnInitDialog() override;

private:
    QLineEdit* m_edit = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
};
