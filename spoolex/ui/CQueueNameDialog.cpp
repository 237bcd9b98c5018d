/*
 * Asks for one line of text: a label, an edit prefilled with the given name, and OK and Cancel
 * wired straight to accept and reject. OK accepts any text, even an empty one, so the caller reads
 * Name() after acceptance and judges it.
 */
#include "spoolex/ui/CQueueNameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CQueueNameDialog::CQueueNameDialog(const QString& caption, const QString& prompt,
                                   const QString& name, QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(name, this))
{
    setObjectName(QStringLiteral("QueueName"));
    setWindowTitle(caption);
    auto* label = new QLabel(prompt, this);
    label->setObjectName(QStringLiteral("prompt"));
    label->setBuddy(m_name);
    m_name->setObjectName(QStringLiteral("name"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_name);
    layout->addWidget(buttons);
}

// Gives the text just as it stands in the edit, spaces included, whatever the dialog's result.
QString CQueueNameDialog::Name() const
{
    return m_name->text();
}
