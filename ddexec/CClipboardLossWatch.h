#pragma once
// CClipboardLossWatch: tells the process that serves a text on the clipboard when another program
// has taken the clipboard. On X11 the old owner learns it from the server's SelectionClear event,
// whatever time the new owner gave. QClipboard's change signal is not enough there: Qt drops a new
// owner whose time is not later than its own, and another Qt program takes the clipboard with the
// last time it saw, which is often this owner's own time. On other platforms the change signal
// says it. The watch reports once; it is made before the text goes on the clipboard.

#include <QAbstractNativeEventFilter>
#include <QMetaObject>

#include <functional>

class CClipboardLossWatch : public QAbstractNativeEventFilter
{
public:
    // lost: called on the GUI thread when the clipboard has gone to another program.
    explicit CClipboardLossWatch(std::function<void()> lost);
    ~CClipboardLossWatch() override;
    CClipboardLossWatch(const CClipboardLossWatch&) = delete;
    CClipboardLossWatch& operator=(const CClipboardLossWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool Lost() const { return m_lost; }

private:
    void Report();

    std::function<void()> m_onLost;
    QMetaObject::Connection m_changed;
    bool m_lost = false;
};
