#pragma once
// A toolbar's definition as the settings section "FTP\Toolbars\<name>" keeps it: "Name", "Type"
// (always "Standard"), "ID", "Dockable", "Columns", "Buttons" and "Button_0" ... each a stored
// command name ("HostNew", ...) or "Separator", optionally followed by ',' and a caption. Read
// from the section's "name=value" lines (names without regard to case); checked before use with
// the suite's shared toolbar definition check.

#include "common/ToolbarButton.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct FtpToolBarDefinition
{
    QString name;
    std::uint16_t id = 0;
    int dockable = 0;
    int columns = 0;
    std::vector<ToolbarButton> buttons;
    QMap<std::int32_t, QString> captions;

    // The stored names of the button commands; empty / -1 when absent (names compare exactly).
    static QString CommandName(std::int32_t command);
    static std::int32_t FindCommand(const QString& name);

    // Nothing when a check fails. Names outside the vocabulary are skipped, so there may be
    // fewer buttons than "Buttons" says.
    static std::optional<FtpToolBarDefinition> Parse(QStringList lines);
    // The section's lines for the definition with these buttons.
    QStringList Lines(const std::vector<ToolbarButton>& shown) const;
};
