#pragma once
// Printing into a file as a user walks it, for a modal dialog handler that gets each dialog of the
// road: Print Preview shown, then its printer button; the print dialog (of Print, or of the
// preview's button), where "Print to File..." is clicked; the program's file chooser, given the
// file's name.

#include "termora/shell/CTermoraView.h"

#include "common/ControlId.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

namespace frametest {

// The preview's printer button.
inline QAction* PreviewPrintAction(QPrintPreviewDialog& preview)
{
    for (QAction* action : preview.findChildren<QAction*>())
        if (action->text() == QStringLiteral("Print"))
            return action;
    return nullptr;
}

// Plays the dialog on the road to printing into `pdf`; its result (Rejected, with a test failure,
// for a dialog that is none of the road's or lacks its controls).
inline int PrintToFile(QDialog& dialog, const QString& pdf)
{
    if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog)) {
        auto* pages = dialog.findChild<QPrintPreviewWidget*>();
        QAction* print = PreviewPrintAction(*preview);
        if (!pages || !print) {
            ADD_FAILURE() << "the print preview has no pages or no printer button";
            return QDialog::Rejected;
        }
        pages->updatePreview();
        print->trigger();
        return dialog.result();
    }
    if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
        print->show(); // it lists its printers as it shows
        auto* toFile = print->findChild<QPushButton*>(ControlName(CTermoraView::kPrintToFileButton));
        if (!toFile) {
            ADD_FAILURE() << "the print dialog has no Print to File button";
            return QDialog::Rejected;
        }
        toFile->click();
        return dialog.result();
    }
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        files->selectFile(pdf);
        dialog.accept();
        return dialog.result();
    }
    ADD_FAILURE() << "an unexpected dialog: " << dialog.metaObject()->className();
    return QDialog::Rejected;
}

} // namespace frametest
