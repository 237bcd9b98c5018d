/*
 * Asks whether the program should become the default FTP client and returns the answer without
 * acting on it. m_doNotShowAgain goes in through DoModal, which sets the check box from it, and
 * comes back through done as 0 or 1.
 */
#include "orvaneftp/ui/CDefaultAppDialog.h"

#include "common/DialogButtons.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

CDefaultAppDialog::CDefaultAppDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDefaultAppDialog"));
    const QString product = QString::fromLatin1(COrvaneftpApp::kProductName);
    setWindowTitle(product);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("%1 is not the default FTP client program on this "
                                           "computer.  Would you like to make it the default?")
                                .arg(product),
                            this);
    text->setObjectName(QStringLiteral("1111"));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_check = new QCheckBox(QStringLiteral("Do not show this warning again"), this);
    m_check->setObjectName(QStringLiteral("1092"));
    layout->addWidget(m_check);
    layout->addWidget(DialogButtons::OkCancel(*this, QStringLiteral("&Yes"), QStringLiteral("&No")));
}

int CDefaultAppDialog::DoModal()
{
    // Set at each run, so the box follows the member even when the dialog is used again.
    m_check->setChecked(m_doNotShowAgain != 0);
    return platform::runModalDialog(*this);
}

// QDialog brings accept, reject and closing together here, so one override reads the box whatever
// the answer, and does so before DoModal returns.
void CDefaultAppDialog::done(int result)
{
    m_doNotShowAgain = m_check->isChecked() ? 1 : 0;
    QDialog::done(result);
}
