/*
 * Asks for one or two text values in a modal dialog. The setters only fill members: DoModal copies
 * them into the controls through StartDialog, and OK brings the text of the boxes back through
 * ReadControls, which reuses the value setters. A setter called while the dialog is running
 * therefore does not reach the screen, and a value set that way is replaced at OK. Values pass
 * through platform::wipeSecret before they are replaced and when the dialog is destroyed.
 */
#include "termora/dialogs/CSSHLoginDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ControlId.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/SecretWipe.h"
#include "termora/dialogs/DialogStringIds.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kLoginProgram = QStringLiteral("Termora");

// Empties the box and overwrites the text it held: text() shares the box's buffer, which is ours
// alone once the box has let go of it.
void wipeLineEdit(QLineEdit* box)
{
    // Taken before the box is emptied: afterwards the characters could no longer be reached for
    // wiping.
    QString held = box->text();
    box->setText(QString());
    platform::wipeSecret(held);
}

} // namespace

CSSHLoginDialog::CSSHLoginDialog(QWidget *parent)
    : QDialog(parent), m_firstLabel(LoadResourceString(dialogtext::SshUserNameLabel)),
      m_secondLabel(LoadResourceString(dialogtext::SshPasswordLabel))
{
    SetControlId(this, Control::Dialog);

    m_firstLabelControl = new QLabel(this);
    SetControlId(m_firstLabelControl, Control::FirstLabel);
    // The label can carry a prompt sent by the server. With automatic format detection, text that
    // looks like markup would be rendered instead of shown as received.
    m_firstLabelControl->setTextFormat(Qt::PlainText);
    m_firstBox = new QLineEdit(this);
    SetControlId(m_firstBox, Control::FirstBox);
    m_secondLabelControl = new QLabel(this);
    SetControlId(m_secondLabelControl, Control::SecondLabel);
    m_secondLabelControl->setTextFormat(Qt::PlainText);
    m_secondBox = new QLineEdit(this);
    SetControlId(m_secondBox, Control::SecondBox);
    m_secondBox->setEchoMode(QLineEdit::Password);
    m_firstLabelControl->setBuddy(m_firstBox);
    m_secondLabelControl->setBuddy(m_secondBox);

    QDialogButtonBox* buttons = DialogButtons::OkCancel(*this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_firstLabelControl, 0, 0);
    grid->addWidget(m_firstBox, 0, 1);
    grid->addWidget(m_secondLabelControl, 1, 0);
    grid->addWidget(m_secondBox, 1, 1);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

CSSHLoginDialog::~CSSHLoginDialog()
{
    // The boxes are child widgets, deleted by the base class destructor after this body has run,
    // so the pointers are still valid here.
    wipeLineEdit(m_firstBox);
    wipeLineEdit(m_secondBox);
    platform::wipeSecret(m_firstValue);
    platform::wipeSecret(m_secondValue);
}

void CSSHLoginDialog::SetFirstLabel(const QString& text)
{
    m_firstLabel = text;
}

void CSSHLoginDialog::SetFirstValue(const QString& value)
{
    // The old characters are overwritten first, because the assignment below drops the member's
    // hold on them.
    platform::wipeSecret(m_firstValue);
    m_firstValue = platform::ownedCopy(value);
}

void CSSHLoginDialog::SetSecondLabel(const QString& text)
{
    m_secondLabel = text;
}

void CSSHLoginDialog::SetSecondValue(const QString& value)
{
    platform::wipeSecret(m_secondValue);
    m_secondValue = platform::ownedCopy(value);
}

void CSSHLoginDialog::SetSingleField(bool singleField)
{
    m_singleField = singleField;
}

void CSSHLoginDialog::SetHiddenEcho(bool hiddenEcho)
{
    m_hiddenEcho = hiddenEcho;
}

bool CSSHLoginDialog::DoModal()
{
    // Runs before each modal run, so a dialog object used again starts from the current members
    // and not from what was left in the boxes.
    StartDialog();
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

void CSSHLoginDialog::StartDialog()
{
    setWindowTitle(FormatString(LoadResourceString(dialogtext::SshLoginCaption), kLoginProgram));
    m_firstLabelControl->setText(m_firstLabel);
    m_firstBox->setText(m_firstValue);
    m_secondLabelControl->setText(m_secondLabel);
    m_secondBox->setText(m_secondValue);

    // The hidden box still holds m_secondValue, so in single-field mode ReadControls puts the same
    // value back at OK.
    m_secondLabelControl->setHidden(m_singleField);
    m_secondBox->setHidden(m_singleField);
    // Hidden echo counts only together with single-field mode: with m_hiddenEcho set and two
    // fields shown, the first box stays readable.
    m_firstBox->setEchoMode(m_singleField && m_hiddenEcho ? QLineEdit::Password
                                                          : QLineEdit::Normal);

    // With the user name known, the password is what is left to type.
    if (!m_singleField && !m_firstValue.isEmpty() && m_secondValue.isEmpty())
        m_secondBox->setFocus();
    else
        m_firstBox->setFocus();
}

void CSSHLoginDialog::ReadControls()
{
    SetFirstValue(m_firstBox->text());
    SetSecondValue(m_secondBox->text());
}

void CSSHLoginDialog::accept()
{
    // The members take the typed text before the check, so after a refused OK and a Cancel they
    // hold that text and not the presets. The values count only when DoModal returned true.
    ReadControls();
    if (m_firstValue.isEmpty()) {
        platform::messageBox(
            FormatString(LoadResourceString(dialogtext::SshValueRequired), m_firstLabel), QString(),
            platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        m_firstBox->setFocus();
        // Returning without QDialog::accept keeps the dialog open. The test is for an empty text,
        // so a single blank passes.
        return;
    }
    QDialog::accept();
}
