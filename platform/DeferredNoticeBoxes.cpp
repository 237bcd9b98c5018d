/*
 * Swaps in its own message box handler for its lifetime, keeps the requests that have only an OK
 * button and queues them on the application object when it is destroyed.
 */
#include "platform/DeferredNoticeBoxes.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

DeferredNoticeBoxes::DeferredNoticeBoxes()
{
    m_previous = setMessageBoxHandler([this](const MessageBoxRequest& request) {
        return Take(request);
    });
}

DeferredNoticeBoxes::~DeferredNoticeBoxes()
{
    // The earlier handler goes back first; nested objects have to end in reverse order of creation
    // for this to restore the right one.
    setMessageBoxHandler(std::move(m_previous));
    QCoreApplication* app = QCoreApplication::instance();
    if (m_held.empty() || !app)
        return;
    // The closure owns the boxes, since this object is gone when it runs.
    QMetaObject::invokeMethod(
        app,
        [held = std::move(m_held)] {
            for (const Held& box : held)
                messageBox(box.text, box.caption, box.style, box.parent.data());
        },
        Qt::QueuedConnection);
}

int DeferredNoticeBoxes::Take(const MessageBoxRequest& request)
{
    if ((request.style & MB_TYPEMASK) != MB_OK)
        return m_previous ? m_previous(request) : 0;
    m_held.push_back(Held {request.text, request.caption, request.style, request.parent});
    return IDOK;
}

} // namespace platform
