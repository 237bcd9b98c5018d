#pragma once
// The response time dialog: for every open session, how many host responses arrived in each band
// of seconds, their average and the highest; Reset All and Reset Selected clear the figures.
//
// Controls keep their dialog ids as object names: "1001" the list (one row per open session, in
// session-number order), "1288" Reset All, "1289" Reset Selected, "1079" OK.

#include <QDialog>

class QTreeWidget;
class ResponseTimeSource;

class CTermoraResponseTimeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CTermoraResponseTimeDialog(ResponseTimeSource& source, QWidget* parent = nullptr);

    // Runs it modally through platform::runModalDialog.
    void DoModal();

    // The list as it is filled now (columns 0 to 9).
    QTreeWidget* List() const { return m_list; }
    void FillList();
    void ResetAll();
    void ResetSelected();

private:
    ResponseTimeSource& m_source;
    QTreeWidget* m_list;
};
