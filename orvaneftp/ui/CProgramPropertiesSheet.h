#pragma once

#include "orvaneftp/ui/CGeneralPropertyPage.h"

#include <QDialog>
#include <QString>

class CFileTypesPage;
class CPropPageFolders;
class QPushButton;
class QTabWidget;

// "Program Options": the General, File Types and Folders pages on the application's options.
// OK and Apply apply every page shown so far (a page that refuses stays in front and the sheet
// open); when General or Folders was applied the options are saved as the sheet ends.
class CProgramPropertiesSheet : public QDialog
{
public:
    CProgramPropertiesSheet(COrvaneftpApp& app, CGeneralPropertyPage::ToolBar toolBar,
                            QWidget* parent = nullptr, int firstPage = 0);
    CProgramPropertiesSheet(const QString& caption, COrvaneftpApp& app,
                            CGeneralPropertyPage::ToolBar toolBar, QWidget* parent = nullptr,
                            int firstPage = 0);

    // The pages take the application's values, the sheet runs, and the options are saved when
    // a page that holds them was applied. The sheet's result.
    int DoModal();
    void accept() override;
    // The Apply button; false when a page refused.
    bool Apply();

    CGeneralPropertyPage& General() const { return *m_general; }
    CFileTypesPage& FileTypes() const { return *m_fileTypes; }
    CPropPageFolders& Folders() const { return *m_folders; }
    QTabWidget& Tabs() const { return *m_tabs; }
    QPushButton& ApplyButton() const { return *m_apply; }

private:
    CProgramPropertyPage* Page(int index) const;

    COrvaneftpApp& m_app;
    int m_firstPage;
    QTabWidget* m_tabs = nullptr;
    CGeneralPropertyPage* m_general = nullptr;
    CFileTypesPage* m_fileTypes = nullptr;
    CPropPageFolders* m_folders = nullptr;
    QPushButton* m_apply = nullptr;
};
