/*
 * Asks for a macro name in a loop until one can be used, then sets it on the macro and saves the
 * file. Each refusal goes back to a fresh name dialog; only a cancel or the result of the save
 * ends the loop. A failed save returns false and does not ask again.
 */
#include "termora/dialogs/MacroSaveAs.h"

#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"

#include <QFileInfo>

bool MacroSaveAs::Run(CTermoraMacro& macro, CTermoraPersistentData& store, QWidget* parent)
{
    for (;;) {
        CTermoraSaveAsDialog dialog(QStringLiteral("Termora"), parent);
        if (platform::runModalDialog(dialog) != QDialog::Accepted)
            return false;
        const QString name = dialog.Name();
        if (name.isEmpty())
            continue;
        // The old macro has to be gone before the new one takes its name. Declining either the
        // replacement or the deletion leads back to the name dialog.
        if (store.FindMacro(name)) {
            if (platform::messageBox(LoadResourceString(dialogtext::MacroReplaceName), QString(),
                                     platform::MB_YESNO | platform::MB_ICONQUESTION) !=
                platform::IDYES)
                continue;
            if (!store.DeleteMacro(name, true))
                continue;
        }
        macro.SetName(name);
        const QString fileName = macro.GetFilePath();
        if (QFileInfo::exists(PathInFolder(store.DataFolder(), fileName))) {
            platform::messageBox(FormatString(LoadResourceString(dialogtext::FileExists), fileName),
                                 QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
            // Drops the path that belongs to the refused name before the next round sets another.
            macro.ClearFilePath();
            continue;
        }
        // Without a data folder the macro is kept for this run only (the user was told).
        return !store.HasDataFolder() || macro.Save(store.DataFolder(), fileName);
    }
}
