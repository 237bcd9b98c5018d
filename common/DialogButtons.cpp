/*
 * Builds and labels the closing buttons of a dialog. The object names are the only link between
 * the functions: whatever the naming functions mark, the lookups find later, so no pointers need
 * keeping.
 */
#include "common/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* DialogButtons::OkCancel(QDialog& dialog, const QString& okText,
                                          const QString& cancelText)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    NameOk(*ok);
    ok->setDefault(true);
    NameCancel(*buttons->addButton(cancelText, QDialogButtonBox::RejectRole));
    // The call through the QDialog reference is virtual, so a derived dialog's override runs.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.accept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.reject(); });
    return buttons;
}

void DialogButtons::NameStandard(QDialogButtonBox& buttons)
{
    // The box must hold both standard buttons, because button() returns null for a missing one and
    // the result is dereferenced.
    NameOk(*buttons.button(QDialogButtonBox::Ok));
    NameCancel(*buttons.button(QDialogButtonBox::Cancel));
}

void DialogButtons::NameOk(QPushButton& button)
{
    button.setObjectName(QLatin1String(kOkName));
}

void DialogButtons::NameCancel(QPushButton& button)
{
    button.setObjectName(QLatin1String(kCancelName));
}

QPushButton* DialogButtons::Ok(const QObject& within)
{
    // Searches nested children too, and gives null when no button has the name.
    return within.findChild<QPushButton*>(QLatin1String(kOkName));
}

QPushButton* DialogButtons::Cancel(const QObject& within)
{
    return within.findChild<QPushButton*>(QLatin1String(kCancelName));
}
