#pragma once
// Print Preview's Print as a user walks it, for a modal dialog handler: the preview shown, then its
// printer's print dialog, where "Print to File (PDF)" is picked with the file name, and OK.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QString>

#include <gtest/gtest.h>

namespace frametest {

// Prints the preview dialog's page to the PDF file; false (with a test failure) when the dialog
// is no print preview or its print dialog lacks the controls.
inline bool PrintPreviewToPdf(QDialog& dialog, const QString& pdf)
{
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    auto* previewDialog = qobject_cast<QPrintPreviewDialog*>(&dialog);
    if (!preview || !previewDialog) {
        ADD_FAILURE() << "not the print preview";
        return false;
    }
    preview->updatePreview();
    QPrintDialog print(previewDialog->printer(), previewDialog);
    print.show(); // it lists its printers as it shows
    auto* printers = print.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = print.findChild<QLineEdit*>(QStringLiteral("filename"));
    const int toFile = printers ? printers->findText(QStringLiteral("Print to File (PDF)")) : -1;
    if (toFile < 0 || !fileName) {
        ADD_FAILURE() << "the print dialog offers no printing to a PDF file";
        return false;
    }
    printers->setCurrentIndex(toFile);
    fileName->setText(pdf);
    print.accept();
    preview->print();
    return true;
}

} // namespace frametest
