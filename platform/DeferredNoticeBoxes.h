#pragma once
// Boxes that only inform, held until the code that raised them has answered someone.
//
// While an object lives on the GUI thread, a message box whose one button is OK is not shown:
// it is answered OK at once and kept, and once the object is gone the kept boxes are shown, in
// order, when the event loop turns again. A server that answers another program inside a call
// (a DDE transaction) holds its notices this way: the answer does not depend on them, so the
// client gets it at once instead of waiting (and timing out) until the user has read them. A
// box that asks (any other set of buttons) is shown at once: its answer may decide the result.
// Objects nest; each shows what it held.

#include "platform/MessageBox.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace platform {

class DeferredNoticeBoxes
{
public:
    DeferredNoticeBoxes();
    ~DeferredNoticeBoxes();
    DeferredNoticeBoxes(const DeferredNoticeBoxes&) = delete;
    DeferredNoticeBoxes& operator=(const DeferredNoticeBoxes&) = delete;

private:
    struct Held
    {
        QString text;
        QString caption;
        unsigned style = MB_OK;
        // A parent that is gone by then leaves the box without one.
        QPointer<QWidget> parent;
    };

    int Take(const MessageBoxRequest& request);

    MessageBoxHandler m_previous;
    std::vector<Held> m_held;
};

} // namespace platform
