/*
 * Asks for the trace file in up to two modal steps and returns the path with its append flag, or
 * nothing if either step is cancelled.
 */
#include "common/ui/TraceFileChoice.h"

#include "common/FormatString.h"
#include "common/ui/FileDialogFilters.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QFileDialog>
#include <QFileInfo>

std::optional<TraceFileChoice> TraceFileChoice::Ask(QWidget* parent, const QString& title,
                                                    const QString& proposed, const QString& filter,
                                                    const QString& exists, const QString& caption)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog's own question could not offer appending, so it is turned off in favour of the
    // three-way one below.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(file_dialog_filters::NameFilters(filter));
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(proposed);
    if (platform::runModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    TraceFileChoice choice;
    choice.path = dialog.selectedFiles().front();
    if (QFileInfo::exists(choice.path)) {
        const int answer =
            platform::messageBox(FormatString(exists, choice.path), caption,
                                 platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, parent);
        if (answer == platform::IDCANCEL)
            return std::nullopt;
        // A new file skips the question and keeps append false, so append is true only after No
        // for an existing file.
        choice.append = answer == platform::IDNO;
    }
    return choice;
}
