#include "ddexec/CClipboardLossWatch.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <utility>

namespace {

// The X11 core event a selection's owner gets when another client has become the owner (the
// event's first byte; the top bit marks an event sent by a client).
constexpr std::uint8_t kSelectionClear = 29;

} // namespace

CClipboardLossWatch::CClipboardLossWatch(std::function<void()> lost) : m_onLost(std::move(lost))
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installNativeEventFilter(this);
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        m_changed = QObject::connect(clipboard, &QClipboard::changed,
                                     [this, clipboard](QClipboard::Mode mode) {
                                         if (mode == QClipboard::Clipboard &&
                                             !clipboard->ownsClipboard())
                                             Report();
                                     });
    }
}

CClipboardLossWatch::~CClipboardLossWatch()
{
    QObject::disconnect(m_changed);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool CClipboardLossWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The process owns no selection but the clipboard: any SelectionClear is its loss.
    if (eventType == "xcb_generic_event_t" && message != nullptr &&
        (static_cast<const std::uint8_t*>(message)[0] & 0x7F) == kSelectionClear)
        Report();
    // Qt still takes the event for its own clipboard state.
    return false;
}

void CClipboardLossWatch::Report()
{
    if (std::exchange(m_lost, true))
        return;
    if (m_onLost)
        m_onLost();
}
