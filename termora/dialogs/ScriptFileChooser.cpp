#include "termora/dialogs/ScriptFileChooser.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/FileDialogFilters.h"
#include "platform/ModalDialog.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/ProgramConfiguration.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

constexpr std::uint16_t kSelectScript = 20538; // "Select Script File Name - %s"
constexpr std::uint16_t kTextFilter = 20539;   // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"
constexpr std::uint16_t kScriptFilter = 20540; // "Script Files (*.%s)|*.%s|%s"

} // namespace

std::optional<QString> ScriptFileChooser::Choose(QWidget* parent,
                                                 const CTermoraPersistentData& store,
                                                 const QString& path)
{
    QString extension = store.configuration.scriptExtension;
    if (extension.isEmpty())
        extension = ProgramConfiguration::kDefaultScriptExtension;
    QString filter = LoadResourceString(kTextFilter);
    if (extension.compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0)
        filter = FormatString(LoadResourceString(kScriptFilter), extension, extension, filter);
    QString initial = path;
    if (initial.isEmpty() && !store.RecentScripts().Paths().isEmpty())
        initial = store.RecentScripts().Paths().first();
    if (initial.isEmpty() || !QFileInfo::exists(initial))
        initial = store.DataFolder() + QStringLiteral("*.") + extension;

    QFileDialog dialog(parent, FormatString(LoadResourceString(kSelectScript), "Termora"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(file_dialog_filters::NameFilters(filter));
    dialog.setDefaultSuffix(extension);
    dialog.setDirectory(QFileInfo(initial).absolutePath());
    if (!initial.contains(u'*'))
        dialog.selectFile(initial);
    if (platform::runModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
