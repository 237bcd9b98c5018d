#pragma once
// SIGTERM (the session's logout, the service manager's stop) as an event of the GUI thread: the
// signal handler only writes a byte to a pipe, whose reading end the event loop watches; the
// handler given runs there, where the program may end as its Exit command does. One at a time.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationSignal : public QObject
{
public:
    explicit TerminationSignal(std::function<void()> handler);
    // Gives SIGTERM back its default action.
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    bool IsInstalled() const { return m_installed; }

private:
    static void OnSignal(int number);
    void OnReadable();

    std::function<void()> m_handler;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};
