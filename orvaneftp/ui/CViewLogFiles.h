#pragma once

#include "orvaneftp/engine/app/CLogFilesList.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class COrvaneftpApp;
class QPushButton;
class QTreeWidget;

// "Log Files": the session log files of the Log folder with their date and session, sorted by a
// clicked column; one opens in the log viewer, some or all are deleted. A log that cannot be
// deleted (one the program still writes, or a protected one) stays in the list without a message.
class CViewLogFiles : public QDialog
{
public:
    // inUse: whether a path is a log the program still writes (never deleted); may be empty.
    CViewLogFiles(COrvaneftpApp& app, std::function<bool(const QString&)> inUse,
                  QWidget* parent = nullptr);
    ~CViewLogFiles() override;

    int DoModal();

    // Reads the Log folder into a new list and shows it.
    void LoadList();
    void FillListView();
    // The first selected row's path and index; false when no row is selected.
    bool GetSelectedLog(QString& path, int& index) const;
    // Deletes the row's log; false (and the row stays) when the file is still there.
    bool DeleteLog(int index);

    void OnOpen();
    void OnDelete();
    void OnDeleteAll();
    void OnColumnClick(int column);

    const CLogFilesList& List() const { return *m_list; }
    QTreeWidget& ListView() const { return *m_view; }

    // The parts of the "Settings"/"ViewLogColumns" value ("%04d %04d"): numbers at 0 and 5;
    // false when the value has no first number.
    static bool ParseColumnWidths(const QString& value, int& first, int& second);
    // A last-write time as the list shows it; empty before the year 1900.
    static QString FormatTime(const QDateTime& time, const QString& format);

private:
    void UpdateButtons();
    void SetUpColumns();

    COrvaneftpApp& m_app;
    std::function<bool(const QString&)> m_inUse;
    std::unique_ptr<CLogFilesList> m_list;
    QTreeWidget* m_view = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
};
