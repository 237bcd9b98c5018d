/*
 * Asks for a folder name in a single line edit. DoModal shows what m_folder holds and accept
 * writes the typed text back, so after Cancel the member still has the caller's value.
 */
#include "orvaneftp/ui/CChangeFolderDialog.h"

#include "platform/ModalDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CChangeFolderDialog::CChangeFolderDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CChangeFolderDialog"));
    setWindowTitle(QStringLiteral("Change Folder"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter folder name:"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1070"));
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // accept is virtual, so this connection reaches the override below and OK stores the text.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CChangeFolderDialog::DoModal()
{
    m_edit->setText(m_folder);
    return platform::runModalDialog(*this);
}

void CChangeFolderDialog::accept()
{
    // Stored before the base class ends the dialog, so the name is in place when DoModal returns.
    m_folder = m_edit->text();
    QDialog::accept();
}
