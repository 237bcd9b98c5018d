#pragma once
// The buttons most dialogs end with: the accepting button, named "1" (the default), and the
// cancelling one, named "2". OkCancel makes the row, wired to the dialog's own accept() and
// reject(), so its checks run; the Name functions give those names to the buttons of a row a
// dialog lays out itself, or of a box of standard buttons.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QObject;
class QPushButton;

class DialogButtons
{
public:
    // The object names of the accepting and of the cancelling button, and the same as control ids
    // (for dialogs that name their controls by id).
    static constexpr char kOkName[] = "1";
    static constexpr char kCancelName[] = "2";
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    static QDialogButtonBox* OkCancel(QDialog& dialog, const QString& okText = QStringLiteral("OK"),
                                      const QString& cancelText = QStringLiteral("Cancel"));
    // Names the Ok and Cancel buttons of a box made with QDialogButtonBox::Ok | Cancel.
    static void NameStandard(QDialogButtonBox& buttons);
    // Names a button the dialog made itself as its accepting (cancelling) button.
    static void NameOk(QPushButton& button);
    static void NameCancel(QPushButton& button);
    // The accepting and the cancelling button among the children of a button row or dialog.
    static QPushButton* Ok(const QObject& within);
    static QPushButton* Cancel(const QObject& within);
};
