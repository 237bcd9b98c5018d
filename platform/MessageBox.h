#pragma once
// Message boxes through one replaceable handler.
//
// The programs install the Qt handler, which shows a modal QMessageBox; tests install scripted
// answers, so no test ever waits on a modal window. The styles and results carry the numbers the
// programs store and compare (IDOK 1 ... IDNO 7; platform/MessageBoxStyle.h).

#include "platform/MessageBoxStyle.h"

#include <QString>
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

// Replaces the handler; returns the previous one. An empty handler restores the Qt one.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// The program's own name, the title of boxes asked for without a caption. A program that shares
// the application name (its settings' name) with another sets it; until then it is the
// application's display name.
void setProgramName(const QString& name);
QString programName();

// The Qt handler: a modal QMessageBox with the style's buttons, icon and default button.
int qtMessageBox(const MessageBoxRequest& request);

// The result of the style's default button (MB_DEFBUTTONn of its button set).
int defaultAnswer(unsigned style);

} // namespace platform
