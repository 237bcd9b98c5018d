/*
 * Shows a table of figures read from a ResponseTimeSource, one row per open session, and lets the
 * user clear them. The dialog keeps no figures of its own: FillList rebuilds the rows from the
 * source, and both reset functions change the source and then refill. The session number is held
 * only in the text of a row's first column, so the format FillList writes and the parsing in
 * ResetSelected must change together.
 */
#include "termora/dialogs/CTermoraResponseTimeDialog.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/ResponseTimeSource.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Headings in column order. Those of columns 1 to 7 describe the entries of kBands, so both arrays
// have to be kept in step.
const char* const kTitles[10] = {"Session", "< 1",    "1 < 2", "2 < 3",   "3 < 5",
                                 "5 < 7",   "7 < 10", "10 +",  "Average", "Highest"};
// The bucket ranges of columns 1 to 7.
constexpr int kBands[7][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {5, 7}, {7, 10}, {10, 11}};

} // namespace

CTermoraResponseTimeDialog::CTermoraResponseTimeDialog(ResponseTimeSource& source, QWidget* parent)
    : QDialog(parent), m_source(source)
{
    SetControlId(this, Control::Dialog);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, Control::List);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    QStringList titles;
    for (const char* title : kTitles)
        titles.append(QString::fromLatin1(title));
    m_list->setHeaderLabels(titles);
    m_list->setMinimumWidth(640);
    // Eleven shares serve ten columns because the session column takes two: 640 / 11 is 58, so 116
    // + 9 * 58 = 638 fits the width.
    const int w = m_list->minimumWidth() / 11;
    m_list->setColumnWidth(0, 2 * w);
    for (int column = 1; column < 10; ++column) {
        m_list->setColumnWidth(column, w);
        m_list->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* resetAll = new QPushButton(QStringLiteral("Reset &All"), this);
    SetControlId(resetAll, Control::ResetAll);
    resetAll->setAutoDefault(false);
    auto* resetSelected = new QPushButton(QStringLiteral("Reset &Selected"), this);
    SetControlId(resetSelected, Control::ResetSelected);
    resetSelected->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    SetControlId(ok, Control::Ok);
    // The reset buttons give up auto-default, so Enter closes the dialog and does not clear
    // figures.
    ok->setDefault(true);
    connect(resetAll, &QPushButton::clicked, this, &CTermoraResponseTimeDialog::ResetAll);
    connect(resetSelected, &QPushButton::clicked, this, &CTermoraResponseTimeDialog::ResetSelected);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(resetAll);
    buttons->addWidget(resetSelected);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
}

void CTermoraResponseTimeDialog::DoModal()
{
    setWindowTitle(FormatString(LoadResourceString(dialogtext::ResponseTimeCaption), "Termora"));
    FillList();
    platform::runModalDialog(*this);
}

// Clearing deletes the row items, so the selection is lost and item pointers obtained earlier must
// not be used afterwards.
void CTermoraResponseTimeDialog::FillList()
{
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (int number : m_source.OpenSessionNumbers()) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, FormatString(u"%u - %s", number, m_source.SessionName(number)));
        for (int column = 1; column <= 7; ++column) {
            const int* band = kBands[column - 1];
            row->setText(column,
                         FormatString(u"%d", int(m_source.Count(number, band[0], band[1]))));
        }
        // Index 0 is the average and 1 the highest; both are cut to seven characters.
        row->setText(8, m_source.Formatted(number, 0).left(7));
        row->setText(9, m_source.Formatted(number, 1).left(7));
        for (int column = 1; column < 10; ++column)
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_list->setUpdatesEnabled(true);
}

void CTermoraResponseTimeDialog::ResetAll()
{
    for (int number : m_source.OpenSessionNumbers())
        m_source.Reset(number);
    FillList();
}

// Resets the selected sessions that are still open; one closed since the list was filled is
// skipped. The part before the first " - " is parsed, so a session name containing that separator
// does no harm.
void CTermoraResponseTimeDialog::ResetSelected()
{
    const std::vector<int> open = m_source.OpenSessionNumbers();
    int last = 0;
    bool any = false;
    for (QTreeWidgetItem* row : m_list->selectedItems()) {
        any = true;
        // The number that leads the row's text.
        last = row->text(0).section(QStringLiteral(" - "), 0, 0).toInt();
        if (std::find(open.begin(), open.end(), last) != open.end())
            m_source.Reset(last);
    }
    // The refill waits until the loop is over, since it deletes the items being walked through.
    // Nothing is refilled without a selection, or if the last row's text gave no positive number.
    if (any && last > 0)
        FillList();
}
