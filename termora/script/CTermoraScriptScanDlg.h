#pragma once
// CTermoraScriptScanDlg: the small modeless window of a waiting "waitfor". It lists the texts
// looked for, offers "Cancel Scan" (the script goes on after the "waitfor") and "Cancel Script",
// and, as an observer of the script's session, searches the screen after every update the host
// made. The first text found (in the order written) resumes the script or sends it to its label;
// in any-update mode the next host update resumes it. A lost connection tells the user and cancels
// the scan. The search is exact and runs over the whole screen text, so a text may continue from
// one row into the next.
//
// The dialog ends the wait at most once and then deletes itself later; the script destroys one
// that is still open when it goes first. Controls keep their dialog ids (Control below) as object
// names; Cancel Script is "2".

#include "common/ControlId.h"
#include "termora/engine/ports/SessionObserver.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <cstdint>

class CTermoraScript;
class QListWidget;
class SessionAutomation;

class CTermoraScriptScanDlg : public QDialog, public SessionObserver
{
    Q_OBJECT

public:
    // The dialog's controls by their dialog ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            List = 1308,
            CancelScan = 1720,
        };
    };

    // `show`: 1 normal, 7 minimised, 0 hidden; `placed` false centres it over the parent.
    CTermoraScriptScanDlg(QWidget* parent, CTermoraScript& script, bool singleText, int show,
                          bool placed, const QPoint& at);
    ~CTermoraScriptScanDlg() override;

    // Searches the screen now (also run once, posted, when the dialog opens).
    void ScanScreen();
    bool FindOnScreen(const QString& text) const;
    void OnCancelScan();
    void OnCancelScript();
    // The script goes: the dialog forgets it and closes without calling it.
    void Detach();
    bool AnyUpdate() const { return m_anyUpdate; }

    // SessionObserver
    void ScreenUpdated(std::uint8_t bits, bool fromHost) override;
    void SessionClosing() override;

protected:
    void reject() override;

private:
    // Ends the wait once: the link cleared, the window closed and deleted later.
    void Finish();

    CTermoraScript* m_script;
    SessionAutomation* m_session;
    QStringList m_texts;
    QString m_found;
    bool m_singleText;
    bool m_anyUpdate = false;
    bool m_done = false;
    QListWidget* m_list;
};
