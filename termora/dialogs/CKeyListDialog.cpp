/*
 * Fills a two-column tree with the lines a keyboard map lists, sorts it by either column and turns
 * the rows, in the order shown, into a text for the printer callback. Each row carries the index
 * of its line in m_lines, and sorting compares those lines instead of the cells, so m_lines must
 * stay as the constructor filled it. The current column and direction are file-wide variables:
 * SortByColumn writes them together with the mark in the heading, and a header click reads them to
 * decide the next order.
 */
#include "termora/dialogs/CKeyListDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraKeyboardMap.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The program's sort state.
int g_sortColumn = 0;
bool g_sortAscending = true;

// The code-value order of two texts.
int compareCodes(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

// The map is read only here; the dialog keeps its name and lines, so later changes to the map do
// not show.
CKeyListDialog::CKeyListDialog(const CTermoraKeyboardMap& map, QWidget* parent)
    : QDialog(parent), m_mapName(map.GetName())
{
    SetControlId(this, Control::Dialog);
    map.ListByPcKey(m_lines);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, Control::List);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({LoadResourceString(dialogtext::KeyListKeyTitle),
                             LoadResourceString(dialogtext::KeyListFunctionTitle)});
    m_list->setColumnWidth(0, 160);
    m_list->setColumnWidth(1, 160);
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &CKeyListDialog::OnHeaderClicked);
    for (int i = 0; i < m_lines.size(); ++i) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, m_lines[i].section(u'\t', 0, 0));
        row->setText(1, m_lines[i].section(u'\t', 1));
        // The row keeps its line's index, since sorting moves rows but not lines.
        row->setData(0, Qt::UserRole, i);
    }

    QDialogButtonBox* buttons =
        DialogButtons::OkCancel(*this, QStringLiteral("&Print..."), QStringLiteral("&Close"));
    // Enter closes the dialog rather than printing.
    DialogButtons::Cancel(*buttons)->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    g_sortColumn = 0;
    g_sortAscending = true;
    SortByColumn(0, true);
}

void CKeyListDialog::DoModal()
{
    setWindowTitle(FormatString(LoadResourceString(dialogtext::KeyListCaption), "Termora"));
    platform::runModalDialog(*this);
}

bool CKeyListDialog::LessThan(const QString& left, const QString& right, int column)
{
    const QString leftKey = left.section(u'\t', 0, 0);
    const QString rightKey = right.section(u'\t', 0, 0);
    if (column == 1)
        return compareCodes(left.section(u'\t', 1), right.section(u'\t', 1)) < 0;
    // "Ctrl+Shift+A" gives the name "A" and the prefix "Ctrl+Shift"; without a "+" the whole text
    // is the name and the prefix is empty.
    auto split = [](const QString& keyText, QString& prefix) {
        const qsizetype plus = keyText.lastIndexOf(u'+');
        // A key text ending in "+" names the plus key itself.
        if (plus <= 0 || plus == keyText.size() - 1) {
            prefix.clear();
            return keyText;
        }
        prefix = keyText.left(plus);
        return keyText.mid(plus + 1);
    };
    QString leftPrefix;
    QString rightPrefix;
    const QString leftName = split(leftKey, leftPrefix);
    const QString rightName = split(rightKey, rightPrefix);
    // The name counts first, so the assignments of one key stand together: A, Alt+A, Ctrl+A, then
    // B.
    const int byName = compareCodes(leftName, rightName);
    if (byName != 0)
        return byName < 0;
    return compareCodes(leftPrefix, rightPrefix) < 0;
}

void CKeyListDialog::SortByColumn(int column, bool ascending)
{
    QTreeWidgetItem* header = m_list->headerItem();
    // The old mark goes before the new one is set, so a second click on a column does not pile
    // them up. "[v] " is four characters, hence the mid(4).
    const QString before = header->text(g_sortColumn);
    if (before.startsWith(u'['))
        header->setText(g_sortColumn, before.mid(4));
    g_sortColumn = column;
    g_sortAscending = ascending;
    header->setText(column, FormatString(u"[%c] %s", ascending ? u'v' : u'^', header->text(column)));

    m_list->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> rows;
    // An item taken out no longer belongs to the tree; rows holds them until addTopLevelItems
    // hands them back.
    while (m_list->topLevelItemCount() > 0)
        rows.append(m_list->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const QString& left = m_lines[a->data(0, Qt::UserRole).toInt()];
        const QString& right = m_lines[b->data(0, Qt::UserRole).toInt()];
        // Descending swaps the arguments instead of negating the result, which would call equal
        // lines less than each other and break the ordering stable_sort requires.
        return ascending ? LessThan(left, right, column) : LessThan(right, left, column);
    });
    m_list->addTopLevelItems(rows);
    m_list->setUpdatesEnabled(true);
    if (QTreeWidgetItem* selected = m_list->currentItem())
        m_list->scrollToItem(selected);
}

void CKeyListDialog::OnHeaderClicked(int column)
{
    if (column == g_sortColumn)
        SortByColumn(column, !g_sortAscending);
    else
        SortByColumn(column, true);
}

QString CKeyListDialog::PrintText(const QList<QPair<QString, QString>>& rows)
{
    const QString keyTitle = LoadResourceString(dialogtext::KeyListKeyTitle);
    const QString functionTitle = LoadResourceString(dialogtext::KeyListFunctionTitle);
    const QString blanks(std::max<qsizetype>(0, 40 - keyTitle.size()), u' ');
    QString text = keyTitle + blanks + functionTitle + u'\r' + QString(keyTitle.size(), u'_')
                   + blanks + QString(functionTitle.size(), u'_') + QStringLiteral("\r\n\r\n");
    for (const auto& [key, function] : rows) {
        QString line = key + u' ';
        while (line.size() < 40) {
            const qsizetype missing = 40 - line.size();
            // Dots fall where an even number of characters is missing, so they line up between
            // rows whatever the key's length, and the last filler is a space. "F1 " lacks 37: a
            // space comes first, then dots and spaces in turn. A key text of 40 or more characters
            // gets no leader and pushes its function to the right.
            line += (missing % 2 == 1) ? u' ' : u'.';
        }
        text += line + function + QStringLiteral("\r\n");
    }
    return text;
}

// The rows are read from the table, not from m_lines, to print them as sorted. Having no printer
// set counts as a failed print and shows the same message.
void CKeyListDialog::accept()
{
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_list->topLevelItem(i);
        rows.append({row->text(0), row->text(1)});
    }
    const QString header =
        FormatString(LoadResourceString(dialogtext::KeyListPageHeader), "Termora", m_mapName);
    // The list goes out in the system's text encoding (UTF-8 here).
    if (!m_printer || !m_printer(header, PrintText(rows).toUtf8()))
        platform::messageBox(LoadResourceString(dialogtext::PrintListFailed), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
}
