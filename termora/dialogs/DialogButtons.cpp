/*
 * Builds the button row and later finds its buttons again by object name, so no pointers need
 * keeping.
 */
#include "termora/dialogs/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace {
const QString kOkName = QStringLiteral("1");
const QString kCancelName = QStringLiteral("2");
} // namespace

QDialogButtonBox* DialogButtons::OkCancel(QDialog& dialog, const QString& okText,
                                          const QString& cancelText)
{
    // The dialog owns the row, but the caller still has to place it in a layout.
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(kOkName);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    cancel->setObjectName(kCancelName);
    // Calling through the reference reaches the dialog's own override of accept().
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.accept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.reject(); });
    return buttons;
}

QPushButton* DialogButtons::Ok(const QDialogButtonBox& buttons)
{
    // Null when the row holds no button of that name.
    return buttons.findChild<QPushButton*>(kOkName);
}

QPushButton* DialogButtons::Cancel(const QDialogButtonBox& buttons)
{
    return buttons.findChild<QPushButton*>(kCancelName);
}
