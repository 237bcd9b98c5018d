/*
 * Turns the stored lines of one toolbar into a list of buttons and back. Parse takes each value
 * out of the lines by its name, has the numbers checked, and resolves every "Button_N" to a
 * command number through one fixed table; Lines writes the same form from a button list. Command 0
 * stands for a separator in both directions and has no entry in the table. Captions are kept apart
 * from the buttons, by command number, so two buttons with the same command share one caption.
 */
#include "orvaneftp/engine/app/FtpToolBarDefinition.h"

#include "common/ToolbarLayoutBlock.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

namespace {

struct VocabularyEntry
{
    std::int32_t command;
    const char* name;
};

// The strings are the stored form: changing one makes buttons already stored under the old
// spelling unknown to Parse. They need not match the constants' names, as "ActionPASV" shows.
constexpr VocabularyEntry kVocabulary[] = {
    {ftpcommand::HostNew, "HostNew"},        {ftpcommand::HostOpen, "HostOpen"},          {ftpcommand::HostSave, "HostSave"},
    {ftpcommand::HostConnect, "HostConnect"},    {ftpcommand::HostDisconnect, "HostDisconnect"},    {ftpcommand::HostReconnect, "HostReconnect"},
    {ftpcommand::HostRunScript, "HostRunScript"},  {ftpcommand::EditCut, "EditCut"},           {ftpcommand::EditCopy, "EditCopy"},
    {ftpcommand::EditPaste, "EditPaste"},      {ftpcommand::EditDelete, "EditDelete"},        {ftpcommand::EditUndo, "EditUndo"},
    {ftpcommand::ActionDownload, "ActionDownload"}, {ftpcommand::ActionUpload, "ActionUpload"},      {ftpcommand::ActionView, "ActionView"},
    {ftpcommand::ActionRun, "ActionRun"},      {ftpcommand::ActionCommand, "ActionCommand"},     {ftpcommand::ActionTransferMode, "ActionTransferMode"},
    {ftpcommand::ActionPasv, "ActionPASV"},     {ftpcommand::ActionStop, "ActionStop"},        {ftpcommand::ActionNewFolder, "ActionNewFolder"},
    {ftpcommand::ViewRefresh, "ViewRefresh"},    {ftpcommand::ViewLogFiles, "ViewLogFiles"},      {ftpcommand::ViewSynchronise, "ViewSynchronise"},
};

const QString kSeparatorName = QStringLiteral("Separator");

// A decimal number; text that is not one reads as 0.
int DefinitionNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

QString FtpToolBarDefinition::CommandName(std::int32_t command)
{
    for (const VocabularyEntry& entry : kVocabulary) {
        if (entry.command == command)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

// The separator's name is not in the table and gives -1 here, so Parse tests for it before it
// asks.
std::int32_t FtpToolBarDefinition::FindCommand(const QString& name)
{
    for (const VocabularyEntry& entry : kVocabulary) {
        if (name == QLatin1String(entry.name))
            return entry.command;
    }
    return -1;
}

std::optional<FtpToolBarDefinition> FtpToolBarDefinition::Parse(QStringList lines)
{
    // Each value is taken from the lines by its name, without regard to case.
    const auto take = [&lines](const QString& name) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const qsizetype equals = lines[i].indexOf(u'=');
            // Only the first '=' splits a line, so a value may hold further ones. A line without
            // '=' is passed over and stays in the list.
            if (equals >= 0 && lines[i].left(equals).compare(name, Qt::CaseInsensitive) == 0) {
                const QString value = lines[i].mid(equals + 1);
                // A line is used up once taken: of two lines with the same name the first wins,
                // and the button loop can stop as soon as no line is left.
                lines.removeAt(i);
                return value;
            }
        }
        return QString();
    };
    FtpToolBarDefinition definition;
    definition.name = take(QStringLiteral("Name"));
    // Taken only to remove its line; the value is not looked at.
    take(QStringLiteral("Type"));
    const int id = DefinitionNumber(take(QStringLiteral("ID")));
    const int dockable = DefinitionNumber(take(QStringLiteral("Dockable")));
    const int columns = DefinitionNumber(take(QStringLiteral("Columns")));
    const int count = DefinitionNumber(take(QStringLiteral("Buttons")));
    const auto checked =
        ToolbarLayoutBlock::CheckDefinition(definition.name, id, dockable, columns, count);
    if (!checked)
        return std::nullopt;
    definition.id = checked->id;
    definition.dockable = checked->dockable;
    definition.columns = checked->columns;
    // The stored count only bounds the walk: the buttons come from the values the lines hold.
    for (int i = 0; i < checked->buttons && !lines.isEmpty(); ++i) {
        // A number without a line gives an empty value, which matches no command, so a gap in the
        // numbering costs only that button.
        const QString value = take(QStringLiteral("Button_%1").arg(i));
        // The first comma ends the name: "HostOpen,Open, new" gives the command HostOpen and the
        // caption "Open, new".
        const qsizetype comma = value.indexOf(u',');
        const QString field = comma < 0 ? value : value.left(comma);
        const std::int32_t command = field == kSeparatorName ? 0 : FindCommand(field);
        if (command < 0)
            continue;
        definition.buttons.push_back(ToolbarButton::ForCommand(command));
        // A separator's caption is dropped, and "HostOpen," with nothing after the comma stores
        // none.
        if (command != 0 && comma >= 0 && comma + 1 < value.size())
            definition.captions.insert(command, value.mid(comma + 1));
    }
    return definition;
}

// The count and the numbers come from shown, not from the buttons member, so they run from 0
// without gaps; the captions are still this definition's.
QStringList FtpToolBarDefinition::Lines(const std::vector<ToolbarButton>& shown) const
{
    QStringList lines = {QStringLiteral("Name=") + name, QStringLiteral("Type=Standard"),
                         QStringLiteral("ID=%1").arg(id),
                         QStringLiteral("Dockable=%1").arg(dockable),
                         QStringLiteral("Columns=%1").arg(columns),
                         QStringLiteral("Buttons=%1").arg(shown.size())};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::int32_t command = shown[i].command;
        QString value = command == 0 ? kSeparatorName : CommandName(command);
        if (command != 0 && captions.contains(command))
            value += u',' + captions.value(command);
        lines << QStringLiteral("Button_%1=").arg(i) + value;
    }
    return lines;
}
