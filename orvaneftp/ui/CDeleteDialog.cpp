/*
 * Asks for a yes or no before entries are deleted and removes nothing itself. The names are copied
 * at construction, and DoModal builds the question from them just before the dialog is shown.
 */
#include "orvaneftp/ui/CDeleteDialog.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDeleteDialog::CDeleteDialog(const QStringList& names, QWidget* parent)
    : QDialog(parent), m_names(names)
{
    setObjectName(QStringLiteral("CDeleteDialog"));
    setWindowTitle(QStringLiteral("Confirm Delete"));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("Are you sure you want to delete %1?"), this);
    m_text->setObjectName(QStringLiteral("1024"));
    // File names go into this label, so it must not read them as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("6"));
    // Enter answers Yes.
    yes->setDefault(true);
    buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("7"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString CDeleteDialog::QuestionText(const QStringList& names)
{
    // A single name is put in as it is, with its question mark added here. Otherwise the second
    // string takes the count and has to bring the rest of the sentence, its question mark
    // included.
    QString text = LoadResourceString(ftpuitext::DeleteQuestion);
    if (names.size() == 1)
        return text + names.front() + u'?';
    return text + FormatString(LoadResourceString(ftpuitext::DeleteManyFiles), int(names.size()));
}

int CDeleteDialog::DoModal()
{
    if (!m_names.isEmpty())
        m_text->setText(QuestionText(m_names));
    return platform::runModalDialog(*this);
}
