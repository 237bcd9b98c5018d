#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class COrvaneftpApp;
class CFtpPersistentSession;

// One page of the session properties sheet. It works on the session's own profile: it loads its
// controls when it is first shown and, in the sheet's apply step, checks them, writes them into
// the profile and saves the session file. A page never shown changes nothing.
class CSessionPropertyPage : public QWidget
{
public:
    CSessionPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                         QWidget* parent = nullptr);

    // Loads the controls the first time; later calls do nothing.
    void ShowFirstTime();
    bool WasShown() const { return m_shown; }
    bool Changed() const { return m_changed; }

    // Checks, writes and saves; false (the page stays) when a check failed.
    bool OnApply();

    // Every edit marks the page and tells the sheet (its Save button).
    std::function<void()> onModified;

protected:
    virtual void Load() = 0;
    virtual bool Validate() { return true; }
    virtual void Store() = 0;
    // Connects the edit notifications of the page's controls to MarkModified.
    void WatchEdits();
    void MarkModified();

    COrvaneftpApp& m_app;
    CFtpPersistentSession* m_session;

private:
    bool m_shown = false;
    bool m_changed = false;
    bool m_loading = false;
};
