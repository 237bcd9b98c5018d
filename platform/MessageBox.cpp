#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <array>
#include <mutex>

namespace platform {

namespace {

// The buttons of a style's set, left to right, and the answer when the box is closed with Escape.
struct ButtonSet
{
    std::array<MessageBoxResult, 3> buttons;
    int count;
    MessageBoxResult escape;
};

const ButtonSet& buttonSet(unsigned style)
{
    static const ButtonSet sets[] = {
        {{IDOK}, 1, IDOK},                          // MB_OK
        {{IDOK, IDCANCEL}, 2, IDCANCEL},            // MB_OKCANCEL
        {{IDABORT, IDRETRY, IDIGNORE}, 3, IDABORT}, // MB_ABORTRETRYIGNORE
        {{IDYES, IDNO, IDCANCEL}, 3, IDCANCEL},     // MB_YESNOCANCEL
        {{IDYES, IDNO}, 2, IDNO},                   // MB_YESNO
        {{IDRETRY, IDCANCEL}, 2, IDCANCEL},         // MB_RETRYCANCEL
    };
    const unsigned type = style & MB_TYPEMASK;
    return type < std::size(sets) ? sets[type] : sets[MB_OK];
}

// MB_DEFBUTTONn picks the n-th button; one the set does not have means the first.
int defaultIndex(unsigned style, const ButtonSet& set)
{
    const int index = static_cast<int>((style & MB_DEFMASK) >> 8);
    return index < set.count ? index : 0;
}

QMessageBox::StandardButton standardButton(MessageBoxResult result)
{
    switch (result) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon icon(unsigned style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

std::mutex handlerMutex;
MessageBoxHandler handler; // empty: the Qt handler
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
    return current ? current(request) : qtMessageBox(request);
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
    return QGuiApplication::applicationDisplayName();
}

int qtMessageBox(const MessageBoxRequest& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("message box without a widget application: %s", qPrintable(request.text));
        return 0;
    }
    const ButtonSet& set = buttonSet(request.style);
    QMessageBox box(request.parent);
    box.setIcon(icon(request.style));
    box.setWindowTitle(request.caption.isEmpty() ? programName() : request.caption);
    // Texts often carry outside input (host names, file names): never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    QPushButton* buttons[3] = {};
    for (int i = 0; i < set.count; ++i)
        buttons[i] = box.addButton(standardButton(set.buttons[i]));
    box.setDefaultButton(buttons[defaultIndex(request.style, set)]);
    for (int i = 0; i < set.count; ++i)
        if (set.buttons[i] == set.escape)
            box.setEscapeButton(buttons[i]);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < set.count; ++i)
        if (clicked == buttons[i])
            return set.buttons[i];
    return set.escape;
}

int defaultAnswer(unsigned style)
{
    const ButtonSet& set = buttonSet(style);
    return set.buttons[defaultIndex(style, set)];
}

} // namespace platform
