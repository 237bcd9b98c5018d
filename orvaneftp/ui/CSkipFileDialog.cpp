/*
 * Shows a failed file operation and lets the user skip the file, retry or cancel. SetError just
 * stores the texts and the skip state; DoModal moves them into the controls and returns the
 * button's result, so SetError has to be called before it.
 */
#include "orvaneftp/ui/CSkipFileDialog.h"

#include "common/DialogButtons.h"
#include "platform/ModalDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CSkipFileDialog::CSkipFileDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CSkipFileDialog"));
    setWindowTitle(QStringLiteral("Copy Error"));
    auto* layout = new QVBoxLayout(this);
    m_first = new QLabel(QStringLiteral("Could not open:"), this);
    m_first->setObjectName(QStringLiteral("1020"));
    m_file = new QLabel(QStringLiteral("file name"), this);
    m_file->setObjectName(QStringLiteral("1018"));
    // File name and reason come from outside the dialog; as plain text, a name such as "<b>a</b>"
    // is shown letter by letter and not as formatting.
    m_file->setTextFormat(Qt::PlainText);
    m_why = new QLabel(QStringLiteral("reason"), this);
    m_why->setObjectName(QStringLiteral("1019"));
    m_why->setTextFormat(Qt::PlainText);
    m_why->setWordWrap(true);
    layout->addWidget(m_first);
    layout->addWidget(m_file);
    layout->addWidget(m_why);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_skip = new QPushButton(QStringLiteral("&Skip file"), this);
    DialogButtons::NameOk(*m_skip);
    m_skip->setDefault(true);
    connect(m_skip, &QPushButton::clicked, this, &QDialog::accept);
    auto* retry = new QPushButton(QStringLiteral("&Retry"), this);
    retry->setObjectName(QStringLiteral("4"));
    // The result 4 differs from QDialog's Accepted (1) and Rejected (0), so the caller can tell
    // the three buttons apart.
    connect(retry, &QPushButton::clicked, this, [this] { done(kRetry); });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    DialogButtons::NameCancel(*cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_skip);
    row->addWidget(retry);
    row->addWidget(cancel);
    layout->addLayout(row);
}

void CSkipFileDialog::SetError(bool skipDisabled, const QString& firstLine,
                               const QString& fileName, const QString& reason)
{
    m_skipDisabled = skipDisabled;
    m_firstLine = firstLine;
    m_fileName = fileName;
    m_reason = reason;
}

int CSkipFileDialog::DoModal()
{
    // Set on each run in both directions, so a dialog used again enables the button after an error
    // that had disabled it.
    m_skip->setEnabled(!m_skipDisabled);
    m_first->setText(m_firstLine);
    m_file->setText(m_fileName);
    m_why->setText(m_reason);
    activateWindow();
    return platform::runModalDialog(*this);
}
