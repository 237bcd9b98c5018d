/*
 * Shows a read-only table with one row for each session slot whose queue holds files. The
 * constructor builds the empty table and the buttons; ShowModal then empties it, asks the callback
 * about the slots in turn and runs the dialog. The figures are read before the dialog opens and
 * are not read again while it is up. Since each call starts from zero rows, one dialog object can
 * be shown repeatedly.
 */
#include "orvaneftp/ui/CViewQueuesDialog.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

CViewQueuesDialog::CViewQueuesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CViewQueuesDialog"));
    setWindowTitle(QStringLiteral("Queues"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTableWidget(0, 3, this);
    m_list->setObjectName(QStringLiteral("1005"));
    m_list->setHorizontalHeaderLabels(
        {LoadResourceString(ftptext::SessionWord), LoadResourceString(ftpuitext::ColumnFileCount), LoadResourceString(ftpuitext::ColumnSize)});
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list to read: the arrow keys move along it, and Tab goes on to the buttons (a table
    // would otherwise take Tab from cell to cell and never give the focus up).
    m_list->setTabKeyNavigation(false);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CViewQueuesDialog::ShowModal(CFtpDoc& doc, const QueueProgress& progress)
{
    m_list->setRowCount(0);
    // An empty callback ends the loop at once, since calling it would throw; the dialog then opens
    // with no rows.
    for (int slot = 0; slot < CFtpDoc::kSlots && progress; ++slot) {
        // Zeroed for each slot, so a callback that leaves them alone counts as an empty queue and
        // not as the previous slot's figures.
        int files = 0;
        uint64_t bytes = 0;
        progress(slot, files, bytes);
        if (files == 0)
            continue;
        // The row is not the slot: with files in slots 0 and 3 only, they take rows 0 and 1.
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        // The table takes ownership of the items it is given.
        m_list->setItem(row, 0, new QTableWidgetItem(doc.Session(slot).Profile().name));
        auto* count = new QTableWidgetItem(QString::number(files));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(row, 1, count);
        auto* size = new QTableWidgetItem(QString::number(bytes));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(row, 2, size);
    }
    return platform::runModalDialog(*this);
}
