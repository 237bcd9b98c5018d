#include "orvaneftp/engine/app/FtpToolBarDefinition.h"

#include "common/ToolbarLayoutBlock.h"

namespace {

struct VocabularyEntry
{
    std::int32_t command;
    const char* name;
};

constexpr VocabularyEntry kVocabulary[] = {
    {30024, "HostNew"},        {30025, "HostOpen"},          {30026, "HostSave"},
    {32865, "HostConnect"},    {32774, "HostDisconnect"},    {32772, "HostReconnect"},
    {32840, "HostRunScript"},  {57635, "EditCut"},           {57634, "EditCopy"},
    {57637, "EditPaste"},      {32809, "EditDelete"},        {57643, "EditUndo"},
    {32798, "ActionDownload"}, {32797, "ActionUpload"},      {32876, "ActionView"},
    {32811, "ActionRun"},      {32846, "ActionCommand"},     {32863, "ActionTransferMode"},
    {32868, "ActionPASV"},     {32821, "ActionStop"},        {32814, "ActionNewFolder"},
    {32800, "ViewRefresh"},    {32844, "ViewLogFiles"},      {32873, "ViewSynchronise"},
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
            if (equals >= 0 && lines[i].left(equals).compare(name, Qt::CaseInsensitive) == 0) {
                const QString value = lines[i].mid(equals + 1);
                lines.removeAt(i);
                return value;
            }
        }
        return QString();
    };
    FtpToolBarDefinition definition;
    definition.name = take(QStringLiteral("Name"));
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
        const QString value = take(QStringLiteral("Button_%1").arg(i));
        const qsizetype comma = value.indexOf(u',');
        const QString field = comma < 0 ? value : value.left(comma);
        const std::int32_t command = field == kSeparatorName ? 0 : FindCommand(field);
        if (command < 0)
            continue;
        definition.buttons.push_back(ToolbarButton::ForCommand(command));
        if (command != 0 && comma >= 0 && comma + 1 < value.size())
            definition.captions.insert(command, value.mid(comma + 1));
    }
    return definition;
}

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
