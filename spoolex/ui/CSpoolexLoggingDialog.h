#pragma once
// "Logging Setup": where the daily log files go, logging switched off, the automatic deletion of
// old log files after a number of days, and the log files that exist (view, delete, delete all).
// The settings are the application's: read at the start, handed back on OK.
//
// Controls keep their dialog ids as object names: edits "1749" (location) and "1750" (days),
// check boxes "1751" (disable logging) and "1757" (delete old files), list "1753" (the log
// files), buttons "1755" (View), "1754" (Delete), "1756" (Delete All), "1" (OK) and "2" (Cancel).

#include "spoolex/OwnLogFiles.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CSpoolexApp;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CSpoolexLoggingDialog : public QDialog
{
public:
    CSpoolexLoggingDialog(CSpoolexApp& app, QWidget* parent = nullptr);

    // The files of the list, as full paths, in the list's order: the user's own regular files of
    // the log's folder whose names begin with the log's base name and end with its extension.
    QStringList ListedFiles() const;
    void FillFileList();

    // OK: the location (a bare name is taken in the data folder) must be a file that can be
    // written or does not exist yet; otherwise the dialog stays with message 403.
    void accept() override;

    // Opens a log file for reading in the desktop's editor; replaceable for tests.
    std::function<void(const QString& path)> openFile;

private:
    QString PathOf(int index) const;
    void UpdateButtons();
    void OnView();
    void OnDelete(bool all);

    CSpoolexApp& m_app;
    QLineEdit* m_location;
    QLineEdit* m_days;
    QCheckBox* m_disabled;
    QCheckBox* m_deleteOld;
    QListWidget* m_files;
    QPushButton* m_view;
    QPushButton* m_delete;
    QPushButton* m_deleteAll;
    // The log's folder as reached, its name as typed, and the files listed from it.
    OwnLogFiles m_logs;
    QString m_folder;
    std::vector<OwnLogFiles::File> m_listed;
};
