/*
 * Calls the question directly on the GUI thread or when no application exists; otherwise posts it
 * there and blocks.
 */
#include "orvaneftp/ui/GuiThreadCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

int RunOnGuiThread(const std::function<int()>& question)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread())
        return question();
    int answer = 0;
    // Capturing locals by reference works because the blocking call keeps this frame alive until
    // the lambda has run.
    QMetaObject::invokeMethod(
        application, [&question, &answer] { answer = question(); },
        Qt::BlockingQueuedConnection);
    return answer;
}
