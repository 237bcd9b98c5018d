#pragma once
// The file a socket trace goes to, as the user chooses it: a save dialog (the proposed file in its
// folder, the filter in its "Text|*.txt|...||" form, no overwrite question of its own), then, when
// the chosen file exists, the question whether to replace it (Yes), append to it (No) or leave
// the trace off (Cancel). GUI thread only.

#include <QString>
#include <optional>

class QWidget;

struct TraceFileChoice
{
    QString path;
    bool append = false;

    // Nothing when the user cancelled the dialog or the question. `exists` is the question's text
    // with %s for the path.
    static std::optional<TraceFileChoice> Ask(QWidget* parent, const QString& title,
                                              const QString& proposed, const QString& filter,
                                              const QString& exists,
                                              const QString& caption = QString());
};
