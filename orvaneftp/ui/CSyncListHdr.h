#pragma once

#include <QHeaderView>

// The header of the synchronise window's result list: its own background, each title in blue on
// one line, vertically centred.
class CSyncListHdr : public QHeaderView
{
public:
    explicit CSyncListHdr(QWidget* parent);

    static QColor Background() { return QColor(224, 229, 245); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
