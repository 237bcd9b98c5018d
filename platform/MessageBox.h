#pragma once
// Message boxes through one replaceable handler.
//
// The programs with windows install the Qt handler at their start (platform/QtMessageBox.h, in
// platform_widgets), which shows a modal QMessageBox; tests install scripted answers, so no test
// ever waits on a modal window. Without a handler no box is shown and the answer is 0, so code
// without windows links no widgets. The styles and results carry the numbers the programs store
// and compare (IDOK 1 ... IDNO 7; platform/MessageBoxStyle.h).

#include "platform/MessageBoxStyle.h"

#include <QString>
#include <array>
#include <functional>

class QWidget;

namespace platform {

struct MessageBoxRequest
{
    QString text;
    QString caption;
    unsigned style = MB_OK;
    QWidget* parent = nullptr;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Shows the box through the current handler and returns its result.
int messageBox(const QString& text, const QString& caption = QString(), unsigned style = MB_OK,
               QWidget* parent = nullptr);

// How many boxes the GUI thread is showing now (boxes inside boxes count each). While one is up,
// its modal loop runs timers and posted messages: work that would delete what the code that
// asked for the box still uses waits until it returns.
int messageBoxDepth();

// Replaces the handler; returns the previous one. An empty handler shows nothing (answer 0).
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// The program's own name, the title of boxes asked for without a caption. A program that shares
// the application name (its settings' name) with another sets it; until then it is the
// application's display name.
void setProgramName(const QString& name);
QString programName();

// The buttons of a style's set, left to right, the index of its default button and the answer
// when the box is closed with Escape.
struct MessageBoxButtons
{
    std::array<MessageBoxResult, 3> buttons;
    int count;
    int defaultIndex;
    MessageBoxResult escape;
};
MessageBoxButtons messageBoxButtons(unsigned style);

// The result of the style's default button (MB_DEFBUTTONn of its button set).
int defaultAnswer(unsigned style);

} // namespace platform
