#include "orvaneftp/ui/COutputList.h"

#include "orvaneftp/ui/COutputLineDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

COutputList::COutputList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new COutputLineDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
}

void COutputList::AddLine(int kind, const QString& text)
{
    QScrollBar* bar = verticalScrollBar();
    const bool lastInView = count() == 0 || bar->value() >= bar->maximum();
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, kind);
    if (COutputLineDelegate::KindBold(kind)) {
        QFont bold = font();
        bold.setBold(true);
        item->setFont(bold);
    }
    addItem(item);
    if (lastInView)
        scrollToBottom();
}

int COutputList::LineKind(int row) const
{
    const QListWidgetItem* line = item(row);
    return line == nullptr ? 0 : line->data(Qt::UserRole).toInt();
}

void COutputList::CopySelection() const
{
    QStringList lines;
    for (int row = 0; row < count(); ++row) {
        if (selectedItems().isEmpty() || item(row)->isSelected())
            lines << item(row)->text();
    }
    QApplication::clipboard()->setText(lines.join(u'\n'));
}
