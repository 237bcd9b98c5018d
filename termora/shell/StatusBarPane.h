#pragma once
// StatusBarPane: a pane of the main frame's status bar. Its text is plain text on one line;
// where the pane is narrower than the text, the text ends in an ellipsis instead of running
// under the next pane. A pane given a width keeps it; one without (the message pane) may shrink
// to the ellipsis.

#include <QLabel>

class StatusBarPane : public QLabel
{
public:
    explicit StatusBarPane(QWidget* parent = nullptr);

    // The text as the pane shows it: whole, or cut to the pane's width with an ellipsis.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
