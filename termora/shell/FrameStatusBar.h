#pragma once
// FrameStatusBar: the main frame's status bar, whose panes never run into each other.
//
// The message pane takes the room the other panes leave, down to a width of its own. Each other
// pane keeps the width it was given; when the bar is too narrow for all of them, panes go from
// the bar in the order of their importance (least important first) until the rest fit, and come
// back as the bar grows. A text wider than its pane ends in an ellipsis (StatusBarPane).

#include <QStatusBar>

#include <vector>

class FrameStatusBar : public QStatusBar
{
public:
    explicit FrameStatusBar(QWidget* parent = nullptr);

    // The panes that may leave the bar, least important first. Panes not named always stay.
    void SetHidingOrder(std::vector<QWidget*> panes);
    // Fits the panes to the bar's width again: after a pane's width changed.
    void Fit();

    // The bar asks no width of the window: its panes make room themselves.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The width the bar's layout needs for the panes now shown.
    int NeededWidth();

    std::vector<QWidget*> m_hidingOrder;
    bool m_fitting = false;
};
