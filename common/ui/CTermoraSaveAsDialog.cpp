/*
 * Builds the widgets once, in the constructor, and takes the owner's public texts into them each
 * time the dialog is shown. Typing and browsing both end in the edit, whose changes run UpdateOk.
 * Only accept copies the edit back into name, so after Cancel name still holds what the owner put
 * there.
 */
#include "common/ui/CTermoraSaveAsDialog.h"

#include "common/FormatString.h"
#include "common/ui/FileDialogFilters.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CTermoraSaveAsDialog::CTermoraSaveAsDialog(const QString& productName, QWidget* parent)
    : QDialog(parent), caption(FormatString(u"Save As - %s", productName)),
      m_label(new QLabel(this)), m_edit(new QLineEdit(this)),
      m_browse(new QPushButton(QStringLiteral("..."), this))
{
    SetControlId(this, Control::Dialog);
    SetControlId(m_label, Control::Label);
    m_label->setTextFormat(Qt::PlainText);
    SetControlId(m_edit, Control::Edit);
    SetControlId(m_browse, Control::Browse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTermoraSaveAsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textChanged also fires for setText, so the browsed path and the owner's name refresh OK just
    // as typing does.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit);
    row->addWidget(m_browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void CTermoraSaveAsDialog::setVisible(bool visible)
{
    if (visible) {
        // The owner's texts, set after construction.
        setWindowTitle(caption);
        m_label->setText(label);
        m_edit->setText(name);
        m_browse->setVisible(browseAllowed);
        UpdateOk();
    }
    // The texts go in before the base class shows the dialog, so its first size already fits the
    // label. Showing a hidden dialog again resets the edit to name.
    QDialog::setVisible(visible);
}

void CTermoraSaveAsDialog::UpdateOk()
{
    m_ok->setEnabled(!m_edit->text().isEmpty());
}

void CTermoraSaveAsDialog::accept()
{
    // OK is greyed for an empty edit, so this serves calls that reach accept another way.
    // Returning before QDialog::accept keeps the dialog open.
    if (m_edit->text().isEmpty()) {
        platform::messageBox(QStringLiteral("Please type a name for the item you want to save."),
                             QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        m_edit->setFocus();
        return;
    }
    // Stored before the base call, so that whatever runs on the accepted signal already reads the
    // new name.
    name = m_edit->text();
    QDialog::accept();
}

void CTermoraSaveAsDialog::OnBrowse()
{
    QFileDialog dialog(this, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: with "txt", "report" comes back as
    // "report.txt".
    dialog.setDefaultSuffix(browseExtension);
    // With "txt" the default filter becomes "Text files (*.txt);;All Files (*)".
    dialog.setNameFilter(file_dialog_filters::NameFilters(
        FormatString(browseFilter, browseExtension, browseExtension)));
    dialog.selectFile(m_edit->text());
    if (platform::runModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (path != m_edit->text())
        m_edit->setText(path);
    UpdateOk();
}
