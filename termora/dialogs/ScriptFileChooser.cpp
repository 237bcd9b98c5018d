/*
 * Works out a script extension, a filter and a starting place, then runs a file dialog that
 * accepts one existing file. The store supplies the configured extension, the recent scripts and
 * the data folder, and is only read.
 */
#include "termora/dialogs/ScriptFileChooser.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/FileDialogFilters.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/ProgramConfiguration.h"

#include <QFileDialog>
#include <QFileInfo>

std::optional<QString> ScriptFileChooser::Choose(QWidget* parent,
                                                 const CTermoraPersistentData& store,
                                                 const QString& path)
{
    QString extension = store.configuration.scriptExtension;
    if (extension.isEmpty())
        extension = ProgramConfiguration::kDefaultScriptExtension;
    QString filter = LoadResourceString(dialogtext::TextFileFilter);
    // The script filter takes the extension twice and then the text file filter as its tail. For
    // "txt" in any case the text filter alone is enough.
    if (extension.compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0)
        filter = FormatString(LoadResourceString(dialogtext::ScriptFileFilter), extension,
                              extension, filter);
    QString initial = path;
    if (initial.isEmpty() && !store.RecentScripts().Paths().isEmpty())
        initial = store.RecentScripts().Paths().first();
    // A path that no longer exists falls back to the data folder, not to the recent scripts, which
    // are tried only when no path was given. The pattern is appended directly, so the folder must
    // end in a separator.
    if (initial.isEmpty() || !QFileInfo::exists(initial))
        initial = store.DataFolder() + QStringLiteral("*.") + extension;

    QFileDialog dialog(parent,
                       FormatString(LoadResourceString(dialogtext::SelectScriptTitle), "Termora"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(file_dialog_filters::NameFilters(filter));
    dialog.setDefaultSuffix(extension);
    dialog.setDirectory(QFileInfo(initial).absolutePath());
    // A pattern such as "*.txt" only supplies the folder above and is no file to select.
    if (!initial.contains(u'*'))
        dialog.selectFile(initial);
    if (platform::runModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
