#pragma once

#include <QListWidget>

// The output log of one session slot: every line the session logs, coloured and indented by its
// kind. A new line scrolls the list to its end only while the last line was in view, so a user
// who scrolled up to read keeps his place.
class COutputList : public QListWidget
{
public:
    explicit COutputList(QWidget* parent = nullptr);

    void AddLine(int kind, const QString& text);
    int LineKind(int row) const;
    // Copies the selected lines (all when none is selected) to the clipboard.
    void CopySelection() const;
};
