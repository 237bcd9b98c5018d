#pragma once
// The news check: off until a news address is configured (Configuration `NewsUrl`, the user's or
// the machine's). At start-up it decides whether a check is due ("NextUpdateCheck" of the
// release's settings section; the first run and a disabled check only move that date a week
// ahead) and fetches the news file on a worker thread; the result comes back to the GUI thread,
// which shows a newer message in the news dialog and schedules the next check. A failed fetch
// (no answer, a status other than 200, an untrusted certificate) shows nothing and leaves the
// date, so the next start tries again. The worker never holds up the program's end: the
// destructor cancels it and does not wait.

#include "termora/shell/NewsText.h"

#include <QDate>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

class CGetNews
{
public:
    static constexpr const char* kSection = "Release 4.0\\Settings";
    // Fetch time-out of each step, in milliseconds.
    static constexpr int kTimeoutMs = 30000;

    CGetNews();
    virtual ~CGetNews();
    CGetNews(const CGetNews&) = delete;
    CGetNews& operator=(const CGetNews&) = delete;

    // Decides and starts; true when a fetch was started. The dialog gets the parent.
    bool Start(QWidget* parent);
    // The fetch's result, on the GUI thread: evaluates it, shows the news, schedules the next.
    void OnNewsReady(int result, const QString& header, const QString& body);

    // For tests: today's date, and a callback when a fetch has been handled.
    void SetToday(std::function<QDate()> today) { m_today = std::move(today); }
    void SetFinished(std::function<void()> finished) { m_finished = std::move(finished); }

    static QString DateText(const QDate& date);

private:
    struct Fetch;

    void Schedule(int days);
    bool IsDisabled() const;

    std::function<QDate()> m_today;
    std::function<void()> m_finished;
    std::shared_ptr<Fetch> m_fetch;
    // Its weak copies tell a posted result whether this object still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QPointer<QWidget> m_parent;
};
