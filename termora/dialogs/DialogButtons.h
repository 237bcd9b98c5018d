#pragma once
// The button row most dialogs end with: the accepting button "1" (the default) and "2" Cancel,
// wired to the dialog's own accept() and reject(), so its checks run.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QPushButton;

class DialogButtons
{
public:
    static QDialogButtonBox* OkCancel(QDialog& dialog, const QString& okText = QStringLiteral("OK"),
                                      const QString& cancelText = QStringLiteral("Cancel"));
    // The accepting and the cancelling button of a row OkCancel made.
    static QPushButton* Ok(const QDialogButtonBox& buttons);
    static QPushButton* Cancel(const QDialogButtonBox& buttons);
};
