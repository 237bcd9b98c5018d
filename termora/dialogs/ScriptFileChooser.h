#pragma once
// The file dialog that picks a script, wherever one is picked (Host > Run Script and Edit Script,
// the session settings' Host page): its title, the script filter of the configured script
// extension (text files when that is "txt") and where it starts: the given script, else the most
// recent script, else the data folder.

#include <QString>

#include <optional>

class CTermoraPersistentData;
class QWidget;

class ScriptFileChooser
{
public:
    // The chosen existing file; nothing when the user cancelled.
    static std::optional<QString> Choose(QWidget* parent, const CTermoraPersistentData& store,
                                         const QString& path);
};
