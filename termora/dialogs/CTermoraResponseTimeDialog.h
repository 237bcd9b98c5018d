#pragma once
// The response time dialog: for every open session, how many host responses arrived in each band
// of seconds, their average and the highest; Reset All and Reset Selected clear the figures.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <cstdint>

class QTreeWidget;
class ResponseTimeSource;

class CTermoraResponseTimeDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 301,
            List = 1001, // one row per open session, in session-number order
            ResetAll = 1288,
            ResetSelected = 1289,
            Ok = 1079,
        };
    };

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
