#pragma once
// The button row most dialogs end with: the accepting button "1" (the default) and "2" Cancel,
// wired to the dialog's own accept() and reject(), so its checks run.

#include <QString>

class QDialog;
class QDialogButtonBox;

class DialogButtons
{
public:
    static QDialogButtonBox* OkCancel(QDialog& dialog, const QString& okText = QStringLiteral("OK"),
                                      const QString& cancelText = QStringLiteral("Cancel"));
};
