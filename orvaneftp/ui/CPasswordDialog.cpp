/*
 * The caller sets the public caption, prompt and value, then calls DoModal, which copies them into
 * the widgets and runs the dialog. On OK, accept copies the typed text back to m_value; on Cancel
 * m_value keeps what the caller put there.
 */
#include "orvaneftp/ui/CPasswordDialog.h"

#include "common/ResourceText.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CPasswordDialog::CPasswordDialog(QWidget* parent)
    : QDialog(parent), m_prompt(LoadResourceString(ftpuitext::Password)), m_caption(LoadResourceString(ftpuitext::EnterPassword))
{
    setObjectName(QStringLiteral("CPasswordDialog"));
    auto* layout = new QVBoxLayout(this);
    m_promptLabel = new QLabel(this);
    m_promptLabel->setObjectName(QStringLiteral("1112"));
    m_promptLabel->setTextFormat(Qt::PlainText);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1004"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_promptLabel);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CPasswordDialog::DoModal()
{
    setWindowTitle(m_caption);
    m_promptLabel->setText(m_prompt);
    // The prompt's wording picks the mode: just an exact match with the Password text hides the
    // typing.
    m_edit->setEchoMode(m_prompt == LoadResourceString(ftpuitext::Password) ? QLineEdit::Password
                                                              : QLineEdit::Normal);
    m_edit->setText(m_value);
    m_edit->setFocus();
    return platform::runModalDialog(*this);
}

void CPasswordDialog::accept()
{
    // Taken before the base class ends the dialog, so that m_value is ready when DoModal returns.
    m_value = m_edit->text();
    QDialog::accept();
}
