#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class COrvaneftpApp;
class CFtpPersistentSession;
class CSessionPropertyPage;
class QPushButton;
class QTabWidget;

// The session properties: six pages (Host, Options, Connection, Firewall, Download, Upload) on
// the session's own profile. "Save" applies the pages shown so far and writes the session file;
// OK does the same and closes; a page whose check fails stays in front and the sheet stays open.
class CHostPropertySheet : public QDialog
{
public:
    CHostPropertySheet(const QString& caption, COrvaneftpApp& app, CFtpPersistentSession* session,
                       QWidget* parent = nullptr, int firstPage = 0);

    int DoModal();
    void accept() override;
    // The Save button: applies every page shown; false when a page refused.
    bool Apply();

    CSessionPropertyPage& Page(int index) { return *m_pages[index]; }
    QTabWidget& Tabs() { return *m_tabs; }
    QPushButton& SaveButton() { return *m_save; }

private:
    QTabWidget* m_tabs = nullptr;
    QList<CSessionPropertyPage*> m_pages;
    QPushButton* m_save = nullptr;
};
