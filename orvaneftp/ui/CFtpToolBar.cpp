#include "orvaneftp/ui/CFtpToolBar.h"

#include "common/ToolbarLayoutBlock.h"
#include "orvaneftp/engine/COrvaneftpApp.h"
#include "orvaneftp/ui/FtpCommandImages.h"

#include <QLayout>
#include <QMainWindow>
#include <QToolButton>

namespace {

struct CommandName
{
    std::int32_t command;
    const char* name;
};

constexpr CommandName kVocabulary[] = {
    {30024, "HostNew"},        {30025, "HostOpen"},          {30026, "HostSave"},
    {32865, "HostConnect"},    {32774, "HostDisconnect"},    {32772, "HostReconnect"},
    {32840, "HostRunScript"},  {57635, "EditCut"},           {57634, "EditCopy"},
    {57637, "EditPaste"},      {32809, "EditDelete"},        {57643, "EditUndo"},
    {32798, "ActionDownload"}, {32797, "ActionUpload"},      {32876, "ActionView"},
    {32811, "ActionRun"},      {32846, "ActionCommand"},     {32863, "ActionTransferMode"},
    {32868, "ActionPASV"},     {32821, "ActionStop"},        {32814, "ActionNewFolder"},
    {32800, "ViewRefresh"},    {32844, "ViewLogFiles"},      {32873, "ViewSynchronise"},
};

const QString kSeparator = QStringLiteral("Separator");

// A decimal number; text that is not one reads as 0.
int Number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

CFtpToolBar::CFtpToolBar(COrvaneftpApp& app) : m_app(app) {}

QString CFtpToolBar::GetCommandName(std::int32_t command)
{
    for (const CommandName& entry : kVocabulary) {
        if (entry.command == command)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

std::int32_t CFtpToolBar::FindCommandByName(const QString& name)
{
    for (const CommandName& entry : kVocabulary) {
        if (name == QLatin1String(entry.name))
            return entry.command;
    }
    return -1;
}

const std::vector<std::int32_t>& CFtpToolBar::DefaultButtons()
{
    static const std::vector<std::int32_t> buttons = {
        30024, 30026, 32865, 32774, 32772, 32840, 0,     57635, 57634, 57637, 32809, 57643, 0,
        32798, 32797, 32876, 32846, 32811, 32863, 32868, 32821, 32814, 0,     32800, 32844, 32873};
    return buttons;
}

QString CFtpToolBar::SectionName(const QString& storageName)
{
    return QStringLiteral("Toolbars\\") + storageName;
}

void CFtpToolBar::SetDisplayName(const QString& name)
{
    m_displayName = name;
    setWindowTitle(name);
}

QString CFtpToolBar::GetStorageName()
{
    if (m_storageName.isEmpty())
        m_storageName = m_displayName;
    return m_storageName;
}

void CFtpToolBar::AddCaption(std::int32_t command, const QString& text)
{
    m_captions.insert(command, text);
}

bool CFtpToolBar::Load(const QString& storageName)
{
    m_storageName = storageName;
    QStringList lines;
    m_app.GetProfileSection(QStringLiteral("FTP\\") + SectionName(storageName), QString(), lines);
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
    const QString name = take(QStringLiteral("Name"));
    take(QStringLiteral("Type"));
    const int id = Number(take(QStringLiteral("ID")));
    const int dockable = Number(take(QStringLiteral("Dockable")));
    const int columns = Number(take(QStringLiteral("Columns")));
    const int count = Number(take(QStringLiteral("Buttons")));
    const auto checked = ToolbarLayoutBlock::CheckDefinition(name, id, dockable, columns, count);
    if (!checked)
        return false;

    std::vector<ToolbarButton> buttons;
    QMap<std::int32_t, QString> captions;
    // The stored count only bounds the walk: the buttons come from the values the section holds.
    for (int i = 0; i < checked->buttons && !lines.isEmpty(); ++i) {
        const QString value = take(QStringLiteral("Button_%1").arg(i));
        const qsizetype comma = value.indexOf(u',');
        const QString field = comma < 0 ? value : value.left(comma);
        const std::int32_t command = field == kSeparator ? 0 : FindCommandByName(field);
        if (command < 0)
            continue;
        buttons.push_back(ToolbarButton::ForCommand(command));
        if (command != 0 && comma >= 0 && comma + 1 < value.size())
            captions.insert(command, value.mid(comma + 1));
    }
    SetDisplayName(name);
    m_bitmapId = kBitmapId;
    m_toolBarId = checked->id;
    m_dockable = checked->dockable;
    m_columns = checked->columns;
    m_savedButtons = std::move(buttons);
    m_captions = std::move(captions);
    return true;
}

void CFtpToolBar::SaveSettings(const QString& storageName)
{
    const QString section = QStringLiteral("FTP\\") + SectionName(storageName);
    m_app.WriteProfileStringEx(section, QString(), QString());
    const auto write = [&](const QString& name, const QString& value) {
        m_app.WriteProfileStringEx(section, name, value);
    };
    write(QStringLiteral("Name"), m_displayName);
    write(QStringLiteral("Type"), QStringLiteral("Standard"));
    write(QStringLiteral("ID"), QString::number(m_toolBarId));
    write(QStringLiteral("Dockable"), QString::number(m_dockable));
    write(QStringLiteral("Columns"), QString::number(m_columns));
    const std::vector<ToolbarButton> buttons = m_created ? SnapshotButtons() : m_savedButtons;
    write(QStringLiteral("Buttons"), QString::number(buttons.size()));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::int32_t command = buttons[i].command;
        QString value = command == 0 ? kSeparator : GetCommandName(command);
        if (command != 0 && m_captions.contains(command))
            value += u',' + m_captions.value(command);
        write(QStringLiteral("Button_%1").arg(i), value);
    }
}

bool CFtpToolBar::CreateInFrame(QMainWindow* frame)
{
    if (frame == nullptr)
        return false;
    SetControlId(kWindowId);
    setObjectName(QStringLiteral("Toolbar_%1").arg(kWindowId));
    if (!LoadBitmapButtons(DefaultButtons(), FtpCommandImages::Images(DefaultButtons(), style())))
        return false;
    setWindowTitle(m_displayName);
    setAllowedAreas(Qt::AllToolBarAreas);
    frame->addToolBar(Qt::TopToolBarArea, this);
    if (!m_captions.isEmpty()) {
        // With any caption every button shows a text: its caption, else its short name.
        for (const ToolbarButton& button : LoadedButtons()) {
            if (button.IsSeparator())
                continue;
            const QString caption = m_captions.value(button.command);
            SetButtonText(button.command,
                          caption.isEmpty() ? MCCustToolBar::ButtonInfoText(button.command)
                                            : caption);
        }
        SetShowLabels(true);
    }
    m_created = true;
    return true;
}

void CFtpToolBar::ApplySavedButtons()
{
    if (!m_created)
        return;
    std::vector<ToolbarButton> buttons = m_savedButtons.empty() ? SnapshotButtons() : m_savedButtons;
    // A command the button set has no picture for shows its text.
    TakeLoadedPictures(buttons);
    m_inChange = true;
    SetButtonArray(std::move(buttons));
    m_inChange = false;
    m_savedButtons.clear();
    OnToolBarChange();
}

void CFtpToolBar::ApplyColumns(int columns)
{
    m_appliedColumns = columns;
    if (columns > 0) {
        std::vector<ToolbarButton> buttons = SnapshotButtons();
        ToolbarLayoutBlock::WrapColumns(buttons, columns);
        m_inChange = true;
        SetButtonArray(std::move(buttons));
        m_inChange = false;
    }
    update();
    if (parentWidget() != nullptr && parentWidget()->layout() != nullptr)
        parentWidget()->layout()->invalidate();
}

void CFtpToolBar::OnToolBarChange()
{
    if (m_inChange)
        return;
    m_inChange = true;
    MCCustToolBar::OnToolBarChange();
    m_inChange = false;
    ApplyColumns(m_columns);
    RefreshTransferModeTip();
}

void CFtpToolBar::Customize()
{
    MCCustToolBar::Customize();
    ApplyColumns(m_columns);
}

void CFtpToolBar::OnRightClick(const QPoint& /*point*/)
{
    Customize();
    if (!m_storageName.isEmpty())
        SaveSettings(m_storageName);
    else
        m_modified = true;
}

void CFtpToolBar::RefreshTransferModeTip()
{
    if (!m_transferModeText)
        return;
    for (int index = 0; index < ButtonCount(); ++index) {
        if (Button(index).command != kTransferModeCommand)
            continue;
        if (QToolButton* tool = ButtonWidget(index))
            tool->setToolTip(m_transferModeText());
    }
}
