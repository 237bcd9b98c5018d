#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <array>
#include <mutex>

namespace platform {

namespace {

std::mutex handlerMutex;
MessageBoxHandler handler; // empty: no box is shown
// The program's own name for boxes without a caption (empty: the display name).
QString defaultCaption;

// Boxes being shown; runHandler always runs on the GUI thread.
int shownBoxes = 0;

int runHandler(const MessageBoxRequest& request)
{
    MessageBoxHandler current;
    {
        std::lock_guard lock(handlerMutex);
        current = handler;
    }
    struct Shown
    {
        Shown() { ++shownBoxes; }
        ~Shown() { --shownBoxes; }
    } shown;
    if (!current) {
        qWarning("message box without a handler: %s", qPrintable(request.text));
        return 0;
    }
    return current(request);
}

} // namespace

int messageBox(const QString& text, const QString& caption, unsigned style, QWidget* parent)
{
    const MessageBoxRequest request{text, caption, style, parent};
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return runHandler(request);
    // Widgets live on the GUI thread only: a worker waits there for the answer. When the
    // application goes away before the box was shown, the answer is 0.
    int result = 0;
    if (!QMetaObject::invokeMethod(
            app, [request] { return runHandler(request); }, Qt::BlockingQueuedConnection, &result))
        return 0;
    return result;
}

int messageBoxDepth()
{
    return shownBoxes;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler replacement)
{
    std::lock_guard lock(handlerMutex);
    MessageBoxHandler previous = std::move(handler);
    handler = std::move(replacement);
    return previous;
}

void setProgramName(const QString& name)
{
    std::lock_guard lock(handlerMutex);
    defaultCaption = name;
}

QString programName()
{
    {
        std::lock_guard lock(handlerMutex);
        if (!defaultCaption.isEmpty())
            return defaultCaption;
    }
    // The display name of a GUI application (a property of QGuiApplication), else its name.
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        const QVariant displayName = app->property("applicationDisplayName");
        if (displayName.isValid())
            return displayName.toString();
    }
    return QCoreApplication::applicationName();
}

MessageBoxButtons messageBoxButtons(unsigned style)
{
    // The sets by MB_TYPEMASK, with the answer Escape gives.
    static const MessageBoxButtons sets[] = {
        {{IDOK}, 1, 0, IDOK},                          // MB_OK
        {{IDOK, IDCANCEL}, 2, 0, IDCANCEL},            // MB_OKCANCEL
        {{IDABORT, IDRETRY, IDIGNORE}, 3, 0, IDABORT}, // MB_ABORTRETRYIGNORE
        {{IDYES, IDNO, IDCANCEL}, 3, 0, IDCANCEL},     // MB_YESNOCANCEL
        {{IDYES, IDNO}, 2, 0, IDNO},                   // MB_YESNO
        {{IDRETRY, IDCANCEL}, 2, 0, IDCANCEL},         // MB_RETRYCANCEL
    };
    const unsigned type = style & MB_TYPEMASK;
    MessageBoxButtons set = type < std::size(sets) ? sets[type] : sets[MB_OK];
    // MB_DEFBUTTONn picks the n-th button; one the set does not have means the first.
    const int index = static_cast<int>((style & MB_DEFMASK) >> 8);
    set.defaultIndex = index < set.count ? index : 0;
    return set;
}

int defaultAnswer(unsigned style)
{
    const MessageBoxButtons set = messageBoxButtons(style);
    return set.buttons[set.defaultIndex];
}

} // namespace platform
