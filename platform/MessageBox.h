#pragma once
// Message boxes through one replaceable handler.
//
// The programs install the Qt handler, which shows a modal QMessageBox; tests install scripted
// answers, so no test ever waits on a modal window. The styles and results carry the numbers the
// programs store and compare (IDOK 1 ... IDNO 7).

#include <QString>
#include <functional>

class QWidget;

namespace platform {

enum MessageBoxStyle : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};

enum MessageBoxResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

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
