#pragma once
// What the application object needs of its main frame.
//
// The main frame (CMainFrame) implements it; start-up creates the frame through a Factory, so the
// start-up sequence is tested with a fake frame. The frame is created hidden: the application
// shows it afterwards, unless the command line asked for /Hidden. GUI thread only.

#include "termora/shell/TermoraCommandLine.h"

#include <QString>
#include <functional>
#include <memory>

class CTermoraApp;
class QWidget;

class AppMainFrame
{
public:
    // Creates the frame with its document and view (the frame's creation continues start-up on
    // its own, once the message loop runs). Null when creation failed; start-up then ends.
    using Factory = std::function<std::unique_ptr<AppMainFrame>(CTermoraApp& app)>;

    virtual ~AppMainFrame() = default;

    // The top-level window.
    virtual QWidget* Window() = 0;
    // Shows the text in the message pane of the status bar.
    virtual void SetMessageText(const QString& text) = 0;
    // Rebuilds the macro menus and the script menus (recent scripts).
    virtual void UpdateMacroMenus() = 0;
    virtual void UpdateScriptMenus() = 0;
    // Another instance, refused by MaxInstances, handed over its command line: open its session
    // or run its script as start-up does with this instance's own command line.
    virtual void OpenCommandLine(const TermoraCommandLine& commandLine) = 0;
};
