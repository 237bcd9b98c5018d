/*
 * Builds, fills and reads the group of login fields: host, port, host type, user, password and
 * their check boxes. Create must come first, since the other methods use the widgets without
 * testing the pointers. Show then copies a session into the fields, and LoginBits and Fault read
 * back what the user left there. The free functions handle single controls and need no
 * HostLoginFields object.
 */
#include "orvaneftp/ui/HostLoginFields.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "platform/MessageBox.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QWidget>

// The number becomes the object name, by which the field can be found; the parent owns the widget.
QLineEdit* NamedEdit(QWidget* parent, int id)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::number(id));
    return field;
}

QCheckBox* NamedCheck(QWidget* parent, const char* text, int id)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::number(id));
    return box;
}

// Each item carries its table index as data, because the automatic entry in front shifts the rows
// by one: type 2 sits in row 3 with data 2. A host type that matches no index, such as -1, leaves
// the automatic entry selected.
void FillHostTypeCombo(QComboBox& combo, const CHostTypeTable& table, int32_t hostType)
{
    combo.clear();
    combo.addItem(LoadResourceString(ftpuitext::AutomaticDetect), -1);
    combo.setCurrentIndex(0);
    const QList<CHostTypeTable::Entry>& entries = table.Entries();
    for (int index = 0; index < entries.size(); ++index) {
        combo.addItem(entries[index].name, index);
        if (index == hostType)
            combo.setCurrentIndex(combo.count() - 1);
    }
}

// Gives the table index stored with the item, or -1 both for automatic detection and for a combo
// with nothing selected.
int32_t SelectedHostType(const QComboBox& combo)
{
    return combo.currentIndex() < 0 ? -1 : combo.currentData().toInt();
}

// Where saving is not allowed the box is also unticked, so LoginBits leaves out the save flag even
// if the session had it set.
void OfferSavePassword(QCheckBox& box, bool allowed, bool checked)
{
    box.setChecked(allowed && checked);
    box.setEnabled(allowed);
    box.setVisible(allowed);
}

void WarnAbout(const QString& text, QWidget* field)
{
    platform::messageBox(text, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION,
                         field != nullptr ? field->window() : nullptr);
    // The focus moves after the message, so the user lands in the field to correct.
    if (field != nullptr)
        field->setFocus();
}

// Returns 0 for whatever is not a port from 1 to 65535, so 0 serves as the error value: " 21 "
// gives 21, while "0", "70000", "abc" and an empty text give 0.
uint16_t HostPortOf(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    return ok && value > 0 && value < 65536 ? uint16_t(value) : 0;
}

void HostLoginFields::Create(QWidget* parent, QFormLayout& form, const char* anonymousText,
                             const char* promptText)
{
    // Made in the order they are drawn, which is the order Tab takes.
    host = NamedEdit(parent, 1001);
    port = NamedEdit(parent, 1002);
    hostType = new QComboBox(parent);
    hostType->setObjectName(QStringLiteral("1113"));
    user = NamedEdit(parent, 1003);
    anonymous = NamedCheck(parent, anonymousText, 1034);
    password = NamedEdit(parent, 1004);
    password->setEchoMode(QLineEdit::Password);
    prompt = NamedCheck(parent, promptText, 1072);
    savePassword = NamedCheck(parent, "Save password", 1079);
    form.addRow(QStringLiteral("&Host name/address:"), host);
    form.addRow(QStringLiteral("P&ort:"), port);
    form.addRow(QStringLiteral("Host &type:"), hostType);
    form.addRow(QStringLiteral("&User name:"), user);
    form.addRow(QString(), anonymous);
    form.addRow(QStringLiteral("&Password:"), password);
    form.addRow(QString(), prompt);
    form.addRow(QString(), savePassword);
}

void HostLoginFields::Show(const COrvaneftpApp& app, const CFtpPersistentSession& session,
                           bool showPassword)
{
    using Session = CFtpPersistentSession;
    host->setText(session.Profile().host);
    port->setText(QString::number(session.Profile().port));
    user->setText(session.Profile().user);
    // Without showPassword the field is emptied, so no password from an earlier session stays in
    // it.
    password->setText(showPassword ? session.Password() : QString());
    anonymous->setChecked(session.Profile().optionFlags & Session::kOptionAnonymous);
    prompt->setChecked(session.Profile().optionFlags & Session::kOptionPromptPassword);
    OfferSavePassword(*savePassword, app.IsSavePasswordAllowed(),
                      (session.Profile().optionFlags & Session::kOptionSavePassword) != 0);
    FillHostTypeCombo(*hostType, app.HostTypes(), session.Profile().hostType);
}

// Ticking the box overwrites the user name; unticking it does not bring the old one back.
void HostLoginFields::AnonymousClicked(const COrvaneftpApp& app, bool checked)
{
    if (!checked)
        return;
    user->setText(LoadResourceString(ftptext::AnonymousUser));
    // When the password is to be prompted for, the password field keeps its text.
    if (!prompt->isChecked())
        password->setText(app.GetOption(COrvaneftpApp::kEmailAddress));
}

// Covers only these three flags; a caller that stores the result must keep the session's other
// option flags itself.
uint32_t HostLoginFields::LoginBits() const
{
    uint32_t bits = 0;
    if (anonymous->isChecked())
        bits |= CFtpPersistentSession::kOptionAnonymous;
    if (prompt->isChecked())
        bits |= CFtpPersistentSession::kOptionPromptPassword;
    if (savePassword->isChecked())
        bits |= CFtpPersistentSession::kOptionSavePassword;
    return bits;
}

// Returns 0 when both fields are good, else the number of the message text, 101 or 102. The field
// pointer is written only on a fault. The port is tested last, so if both are wrong the result is
// 102 with the port field.
int HostLoginFields::Fault(QWidget** field) const
{
    int fault = 0;
    if (host->text().trimmed().isEmpty()) {
        fault = 101;
        *field = host;
    }
    if (HostPortOf(port->text()) == 0) {
        fault = 102;
        *field = port;
    }
    return fault;
}
