#include "platform/InputClock.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

// After Qt: Xlib defines macros (None, Bool) that Qt's headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xproto.h>

namespace platform {

namespace {

// Whether the clock, at `now`, has reached `until` (it wraps after 49 days: the difference taken
// modulo 2^32 is the time between).
bool reached(std::uint32_t now, std::uint32_t until)
{
    return std::int32_t(now - until) >= 0;
}

// The X server's clock, asked through a window of our own that nobody sees: a zero-length append
// to its property, whose PropertyNotify carries the server's time. Made on first use, gone with
// the application.
class ServerClock final : public QObject, public QAbstractNativeEventFilter
{
public:
    // Null off X11.
    static ServerClock* instance()
    {
        static QPointer<ServerClock> clock;
        if (!clock) {
            const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                      : nullptr;
            if (x11 && x11->display())
                clock = new ServerClock(x11->display());
        }
        return clock;
    }

    ~ServerClock() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // `until` none: whatever the server's time is; `then` is given it.
    void wait(std::optional<std::uint32_t> until, std::function<void(std::uint32_t)> then)
    {
        m_waiters.push_back(Waiter {until, std::move(then)});
        ask();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->window != m_window || notice->atom != m_atom)
            return false;
        answered(notice->time);
        return true;
    }

private:
    struct Waiter
    {
        std::optional<std::uint32_t> until;
        std::function<void(std::uint32_t)> then;
    };

    explicit ServerClock(Display* display)
        : QObject(QCoreApplication::instance()), m_display(display)
    {
        m_window = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0,
                                 CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
        XSelectInput(display, m_window, PropertyChangeMask);
        m_atom = XInternAtom(display, "INPUT_CLOCK", False);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { ask(); });
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    void ask()
    {
        // One question in flight answers every waiter.
        if (m_asking)
            return;
        m_asking = true;
        XChangeProperty(m_display, m_window, m_atom, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        XFlush(m_display);
    }

    void answered(std::uint32_t now)
    {
        m_asking = false;
        std::vector<Waiter> waiting;
        std::uint32_t sooner = UINT32_MAX;
        for (Waiter& waiter : m_waiters) {
            if (!waiter.until || reached(now, *waiter.until)) {
                // Posted: the event loop delivers the input it read before this notice first.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [then = std::move(waiter.then), now] { then(now); }, Qt::QueuedConnection);
            } else {
                sooner = std::min(sooner, *waiter.until - now);
                waiting.push_back(std::move(waiter));
            }
        }
        m_waiters = std::move(waiting);
        // Asked again when the server's clock should be there.
        if (!m_waiters.empty())
            m_timer.start(int(std::min<std::uint32_t>(sooner, 60000)));
    }

    Display* m_display = nullptr;
    ::Window m_window = 0;
    Atom m_atom = 0;
    bool m_asking = false;
    std::vector<Waiter> m_waiters;
    QTimer m_timer;
};

} // namespace

void InputClock::AfterInput(std::uint32_t time, int delayMs, std::function<void()> then)
{
    if (ServerClock* clock = ServerClock::instance()) {
        clock->wait(time + std::uint32_t(std::max(delayMs, 0)),
                    [then = std::move(then)](std::uint32_t) { then(); });
        return;
    }
    // Offscreen: an event is delivered when it is made.
    if (QCoreApplication* application = QCoreApplication::instance())
        QTimer::singleShot(std::max(delayMs, 0), application, std::move(then));
    else
        then();
}

void InputClock::AfterPendingInput(std::function<void(std::uint32_t now)> then)
{
    if (ServerClock* clock = ServerClock::instance()) {
        clock->wait(std::nullopt, std::move(then));
        return;
    }
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [then = std::move(then)] { then(0); }, Qt::QueuedConnection);
    else
        then(0);
}

} // namespace platform
