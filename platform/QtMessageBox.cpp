/*
 * Shows a message box request as a modal dialog and returns the ID of the button pressed. The
 * style yields a button set and an icon; the buttons are added in the set's order, and the clicked
 * one is matched back to its ID by position. The call blocks until the dialog closes.
 */
#include "platform/QtMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

QMessageBox::StandardButton standardButton(MessageBoxResult result)
{
    switch (result) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon icon(unsigned style)
{
    // The mask drops the style's other bits, so a button choice in the same number can't disturb
    // the match.
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int qtMessageBox(const MessageBoxRequest& request)
{
    // The cast also fails for a plain QCoreApplication or QGuiApplication, under which Qt aborts
    // when a widget is created.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("message box without a widget application: %s", qPrintable(request.text));
        return 0;
    }
    const MessageBoxButtons set = messageBoxButtons(request.style);
    QMessageBox box(request.parent);
    box.setIcon(icon(request.style));
    box.setWindowTitle(request.caption.isEmpty() ? programName() : request.caption);
    // Texts often carry outside input (host names, file names): never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    // Shares its indexes with set.buttons, which defaultIndex and the lookup after exec() rely on;
    // there is room for three.
    QPushButton* buttons[3] = {};
    for (int i = 0; i < set.count; ++i)
        buttons[i] = box.addButton(standardButton(set.buttons[i]));
    box.setDefaultButton(buttons[set.defaultIndex]);
    for (int i = 0; i < set.count; ++i)
        if (set.buttons[i] == set.escape)
            box.setEscapeButton(buttons[i]);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < set.count; ++i)
        if (clicked == buttons[i])
            return set.buttons[i];
    // Reached when the clicked button is none of those added, so closing without a choice counts
    // as the escape answer.
    return set.escape;
}

} // namespace platform
