#pragma once
// How the Colours page draws an entry of its attribute list: in the attribute's own colours (the
// item's background and foreground), never in the platform's selection colours, so that the
// colours being edited stay in sight; the selected entry gets a one-pixel red frame.

#include <QStyledItemDelegate>

class ColourAttributeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
