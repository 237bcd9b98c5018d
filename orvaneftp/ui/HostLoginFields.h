#pragma once

#include <QString>

#include <cstdint>

class COrvaneftpApp;
class CFtpPersistentSession;
class CHostTypeTable;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

// Controls named by their dialog ids, as the dialogs' tests find them.
QLineEdit* NamedEdit(QWidget* parent, int id);
QCheckBox* NamedCheck(QWidget* parent, const char* text, int id);

// "Automatic detect" (-1), then the host-type table's rows with their index as item data; the
// row of the host type is selected, else "Automatic detect".
void FillHostTypeCombo(QComboBox& combo, const CHostTypeTable& table, int32_t hostType);
int32_t SelectedHostType(const QComboBox& combo);

// "Save password": follows the flag and is offered only while the settings allow stored
// passwords; otherwise it is unchecked, disabled and hidden.
void OfferSavePassword(QCheckBox& box, bool allowed, bool checked);

// A warning of a dialog's check, with the focus going to the field it concerns.
void WarnAbout(const QString& text, QWidget* field);

// The port typed into a host's port field: 1 to 65535, else 0.
uint16_t HostPortOf(const QString& text);

// The host and login fields the Connect dialog and the Host page of the session properties
// share: host, port, host type, user, "Anonymous", password, "Prompt" and "Save password".
struct HostLoginFields
{
    QLineEdit* host = nullptr;
    QLineEdit* port = nullptr;
    QComboBox* hostType = nullptr;
    QLineEdit* user = nullptr;
    QCheckBox* anonymous = nullptr;
    QLineEdit* password = nullptr;
    QCheckBox* prompt = nullptr;
    QCheckBox* savePassword = nullptr;

    // Creates the controls in the form; the check boxes' texts differ between the dialogs.
    void Create(QWidget* parent, QFormLayout& form, const char* anonymousText,
                const char* promptText);
    // Fills the controls from the profile (the password shown or not).
    void Show(const COrvaneftpApp& app, const CFtpPersistentSession& session, bool showPassword);
    // "Anonymous" checked: the user "anonymous" and, unless "Prompt" is checked, the e-mail
    // address as password. Unchecking changes nothing.
    void AnonymousClicked(const COrvaneftpApp& app, bool checked);
    // The option bits of "Anonymous", "Prompt" and "Save password".
    uint32_t LoginBits() const;
    // Host empty: 101; port out of range: 102 (with the field that is wrong); else 0.
    int Fault(QWidget** field) const;
};
