#pragma once

#include "orvaneftp/ui/HostLoginFields.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class COrvaneftpApp;
class CFtpPersistentSession;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The Connect dialog: the user picks a stored session (its file is loaded into the active
// session's profile) or names a new one, fills in host and login, and connects. OK checks the
// fields, writes them into the profile and saves the session file when the profile changed.
// "Advanced" opens the session properties on the same profile.
class CInitialHostDialog : public QDialog
{
public:
    CInitialHostDialog(COrvaneftpApp& app, CFtpPersistentSession& session, const QString& preset,
                       uint16_t titleId, QWidget* parent = nullptr);

    int DoModal();
    void accept() override;

    QComboBox& SessionCombo() { return *m_sessionName; }
    // Picks a listed session as the user does from the list.
    void ChooseSession(int index);

private:
    void FillSessionList();
    void LoadSelectedSession();
    void ShowProfile();
    void DropDownOpened();
    bool ValidateAndStore();
    void Advanced();

    COrvaneftpApp& m_app;
    CFtpPersistentSession& m_session;
    QString m_preset;
    uint16_t m_titleId;
    QComboBox* m_sessionName = nullptr;
    HostLoginFields m_fields;
    bool m_filling = false;
};
