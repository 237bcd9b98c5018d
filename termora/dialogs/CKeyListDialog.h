#pragma once
// Every assignment of one keyboard map as a two-column table, PC key and function, sortable by
// either column (a click on the sorted column turns the order round), and printable.
//
// The sort state is the program's, shared by every key list; each dialog starts sorted by the PC
// key, ascending. Controls keep their dialog ids (Control below) as object names; the buttons are
// "1" Print and "2" Close.

#include "common/ControlId.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class CTermoraKeyboardMap;
class QTreeWidget;

class CKeyListDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 330,
            List = 1766,
        };
    };

    // Prints a text with the page header on every page; false when the output cannot be made.
    using Printer = std::function<bool(const QString& header, const QByteArray& text)>;

    CKeyListDialog(const CTermoraKeyboardMap& map, QWidget* parent = nullptr);

    void SetPrinter(Printer printer) { m_printer = std::move(printer); }
    // Runs it modally through platform::runModalDialog.
    void DoModal();

    QTreeWidget* List() const { return m_list; }
    void SortByColumn(int column, bool ascending);
    // A header click: the sorted column turns round, another is sorted ascending.
    void OnHeaderClicked(int column);

    // Compares two lines ("key text<TAB>function") by the column: the function text, or the key
    // name after the key text's last "+" and then the modifier words before it; by code value.
    static bool LessThan(const QString& left, const QString& right, int column);
    // The printed table: the headings (underlined by overprinting), then each row with a leader
    // of ". " up to column 41; lines end in CR LF.
    static QString PrintText(const QList<QPair<QString, QString>>& rows);

    // Print: the list in its order to the printer; the dialog stays open.
    void accept() override;

private:
    QString m_mapName;
    QStringList m_lines;
    QTreeWidget* m_list;
    Printer m_printer;
};
