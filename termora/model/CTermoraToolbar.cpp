/*
 * Loads and stores toolbar definitions as key-value sections and translates between command ids
 * and the names that stand for them in a file. ReadFile checks the general values before it
 * changes any member, then takes each button value apart with splitButtonValue and resolves its
 * function field through CommandFromName. WriteFile goes the opposite way through NameOfCommand
 * and quotedLabel, and does so only while m_modified is set. Label and command texts are keyed by
 * command id, not by position, so buttons with the same command share them.
 */
#include "termora/model/CTermoraToolbar.h"

#include "termora/model/CTermoraStatic.h"
#include "termora/model/ProfileFileWriter.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/model/ToolbarResources.h"

#include "common/FileNames.h"
#include "common/ToolbarLayoutBlock.h"
#include "platform/AppBase.h"

namespace {

struct Kind
{
    std::uint32_t type;
    const char* text;
    std::uint16_t imageId;
};

// Type codes 2, 3 and 4 share one image id, so a type cannot be recovered from its image id. The
// texts are what WriteFile stores, and TypeFromText must be able to read them back.
constexpr Kind kKinds[] = {
    {0, "Standard", ToolbarResources::kStandard},
    {16, "3270", ToolbarResources::kKeypad3270},
    {32, "5250", ToolbarResources::kKeypad5250},
    {259, "VT100", ToolbarResources::kKeypadVt},
    {2, "3270 Custom", ToolbarResources::kCustomButtons},
    {3, "5250 Custom", ToolbarResources::kCustomButtons},
    {4, "VT100 Custom", ToolbarResources::kCustomButtons},
};

const Kind* findKind(std::uint32_t type)
{
    for (const Kind& kind : kKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

// A whole decimal number (optionally signed, blanks around it allowed), else nothing.
std::optional<int> decimal(const QString& text)
{
    // The conversion fails on empty text, on trailing characters and on overflow, so "12px" and
    // "99999999999" both give nothing rather than 0 or a partial number.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A label or command text: trimmed; an empty one removes the entry.
void setText(QMap<int, QString>& texts, int command, const QString& text)
{
    // Blank texts are not stored, so a missing entry and an empty text mean the same to the code
    // that reads the maps.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        texts.remove(command);
    else
        texts.insert(command, trimmed);
}

// A label goes between the commas of a button value: one holding a comma, or beginning with a
// double quote, is written in double quotes with its own quotes doubled.
QString quotedLabel(const QString& label)
{
    // A quote further inside a label needs no quoting, because the reader looks for one only at
    // the start of the field. The label a,b becomes "a,b" in quotes, and a label that is itself
    // "x" with its quotes becomes """x""".
    if (!label.contains(u',') && !label.startsWith(u'"'))
        return label;
    QString doubled = label;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

// A button value taken apart: the function field, the label (unquoted) and the command string
// (the rest of the value: a command line may hold commas). A label field that opens with a double
// quote runs to the quote that closes it; a value written without quotes reads as before.
struct ButtonValue
{
    QString function;
    QString label;
    QString command;
    bool hasCommand = false;
};

ButtonValue splitButtonValue(const QString& value)
{
    ButtonValue parts;
    const qsizetype first = value.indexOf(u',');
    // Without a comma the position is -1, and left(-1) returns the whole value, so a bare function
    // name ends up in this field.
    parts.function = value.left(first);
    if (first < 0)
        return parts;
    // Kept unchanged while the quoted form is tried, because the plain split below starts again
    // from here if that form does not hold.
    qsizetype at = first + 1;
    // Blanks before an opening quote are the writer's own.
    qsizetype quote = at;
    while (quote < value.size() && value[quote] == u' ')
        ++quote;
    if (quote < value.size() && value[quote] == u'"') {
        QString label;
        qsizetype i = quote + 1;
        bool closed = false;
        for (; i < value.size(); ++i) {
            if (value[i] == u'"') {
                // Two quotes in a row are one quote character of the label. The second is skipped
                // here so that it is not taken for the closing quote.
                if (i + 1 < value.size() && value[i + 1] == u'"') {
                    label += u'"';
                    ++i;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            label += value[i];
        }
        // The search starts behind the closing quote, so commas inside the label are not seen. In
        // CustomButton1,"a,b",run x,y the label is a,b and the command is run x,y.
        const qsizetype comma = value.indexOf(u',', i);
        // Text after the closing quote that is not just blanks: the value is not quoted after all.
        if (closed && value.mid(i, comma < 0 ? -1 : comma - i).trimmed().isEmpty()) {
            parts.label = label;
            if (comma >= 0) {
                parts.command = value.mid(comma + 1);
                parts.hasCommand = true;
            }
            return parts;
        }
    }
    // Plain form: the label ends at the next comma and everything behind it is the command,
    // further commas included. A value such as CustomButton1,"a" b,run also lands here, because
    // text follows the closing quote; its label stays "a" b with the quotes.
    const qsizetype second = value.indexOf(u',', at);
    parts.label = value.mid(at, second < 0 ? -1 : second - at);
    if (second >= 0) {
        parts.command = value.mid(second + 1);
        parts.hasCommand = true;
    }
    return parts;
}

} // namespace

// The one id serves both as the toolbar's id and as its image id. ReadFile sets the two
// separately, taking the image id from the type.
CTermoraToolbar::CTermoraToolbar(const QString& name, std::uint32_t type, std::uint16_t id,
                                 int dockable, int columns, int labels)
    : m_name(name), m_type(type), m_imageId(id), m_id(id), m_dockable(dockable),
      m_columns(columns), m_labels(labels)
{
}

CTermoraToolbar::CTermoraToolbar(const CTermoraToolbar& other)
    : m_name(other.m_name), m_type(other.m_type), m_imageId(other.m_imageId), m_id(other.m_id),
      m_dockable(other.m_dockable), m_columns(other.m_columns), m_labels(other.m_labels),
      m_buttonWidth(other.m_buttonWidth), m_buttonHeight(other.m_buttonHeight),
      m_labelTexts(other.m_labelTexts), m_commandTexts(other.m_commandTexts),
      m_modified(other.m_modified), m_textOnly(other.m_textOnly), m_fileName(other.m_fileName)
{
}

void CTermoraToolbar::SetName(const QString& name)
{
    m_name = name;
    // The cached file name was derived from the old name; clearing it makes GetFilePath build a
    // new one.
    m_fileName.clear();
    m_modified = true;
}

void CTermoraToolbar::SetSavedButtons(std::vector<ToolbarButton> buttons)
{
    // Setting an equal list leaves m_modified alone, so a later WriteFile does not rewrite the
    // file for nothing.
    if (buttons != m_savedButtons) {
        m_savedButtons = std::move(buttons);
        m_modified = true;
    }
}

void CTermoraToolbar::SetButtonLabel(int command, const QString& text)
{
    setText(m_labelTexts, command, text);
}

void CTermoraToolbar::SetButtonCommand(int command, const QString& text)
{
    setText(m_commandTexts, command, text);
}

std::vector<ToolbarButton> CTermoraToolbar::Buttons() const
{
    // An empty saved list does not mean a toolbar without buttons: it selects the standard set
    // that belongs to the image id.
    if (!m_savedButtons.empty())
        return m_savedButtons;
    std::vector<ToolbarButton> buttons;
    for (std::int32_t command : ToolbarResources::Buttons(m_imageId))
        buttons.push_back(ToolbarButton::ForCommand(command));
    return buttons;
}

QString CTermoraToolbar::GetFilePath()
{
    if (m_fileName.isEmpty())
        m_fileName = MakeFileName(m_name, QString::fromLatin1(kExtension));
    return m_fileName;
}

QString CTermoraToolbar::TypeText(std::uint32_t type)
{
    const Kind* kind = findKind(type);
    return kind ? QString::fromLatin1(kind->text) : GetGroupName(type);
}

int CTermoraToolbar::TypeFromText(const QString& text)
{
    // Texts are tried before numbers. "3270" is a text and gives 16, while "16" matches no text
    // and reaches the same kind through the number below.
    for (const Kind& kind : kKinds) {
        if (text.compare(QLatin1String(kind.text), Qt::CaseInsensitive) == 0)
            return int(kind.type);
    }
    // Files of earlier releases of this program gave the kind's number.
    if (const auto number = decimal(text); number && *number >= 0 && findKind(std::uint32_t(*number)))
        return *number;
    return -1;
}

std::uint16_t CTermoraToolbar::ImageIdOfType(std::uint32_t type)
{
    const Kind* kind = findKind(type);
    return kind ? kind->imageId : 0;
}

// For these four types the type code is also the family code that CTermoraStatic takes. The other
// types give -1, which tells callers to skip the key function tables.
int CTermoraToolbar::FunctionFamily(std::uint32_t type)
{
    switch (type) {
    case 0:
    case 16:
    case 32:
    case 259:
        return int(type);
    default:
        return -1;
    }
}

// Turns the function field of a button value into a command id: 0 is a separator and a negative
// result means the field is not understood. The family's own function names come first, then the
// fixed words, then a plain number.
int CTermoraToolbar::CommandFromName(const QString& field) const
{
    const int family = FunctionFamily(m_type);
    if (family >= 0) {
        const int id = CTermoraStatic::GetFunctionIdByName(std::uint32_t(family), field);
        // Besides -1 for an unknown name, 0 is refused too, because 0 as a result would mean a
        // separator.
        if (id > 0)
            return id;
    }
    if (field == QLatin1String("Separator"))
        return 0;
    // The prefix is 12 characters long and its case does not matter, unlike that of "Separator".
    // "CustomButton3" gives kFirstCustomCommand + 3; the prefix with no number, or with one beyond
    // the custom range, gives -1.
    if (field.left(12).compare(QLatin1String("custombutton"), Qt::CaseInsensitive) == 0) {
        const auto number = decimal(field.mid(12));
        if (number && *number >= 0 && *number <= kLastCustomCommand - kFirstCustomCommand)
            return kFirstCustomCommand + *number;
        return -1;
    }
    const auto number = decimal(field);
    // The number 0 is refused, so a separator can only be written as its word.
    return number && *number > 0 ? *number : -1;
}

// Counterpart of CommandFromName, and the two must change together. A command without a name in
// the family is written as its number, which CommandFromName accepts when it is positive.
QString CTermoraToolbar::NameOfCommand(int command) const
{
    if (command == 0)
        return QStringLiteral("Separator");
    if (IsCustomCommand(command))
        return QStringLiteral("CustomButton%1").arg(command - kFirstCustomCommand);
    const int family = FunctionFamily(m_type);
    if (family >= 0) {
        const QString name = CTermoraStatic::GetFunctionName(std::uint32_t(family),
                                                             std::uint32_t(command));
        if (!name.isEmpty())
            return name;
    }
    return QString::number(command);
}

void CTermoraToolbar::WrapColumns(std::vector<ToolbarButton>& buttons, int columns)
{
    ToolbarLayoutBlock::WrapColumns(buttons, columns);
}

bool CTermoraToolbar::ReadFile(const QString& dataFolder, const QString& fileName)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return false;
    const QString path = PathInFolder(dataFolder, fileName);
    const QString section = QString::fromLatin1(kSection);
    // A value ends at its first NUL or line break (a lone CR is read into the value), and what is
    // left is trimmed as a value is, so that what is read can be written and read again.
    const auto upToNul = [](QString value) {
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == QChar(0) || value[i] == u'\r' || value[i] == u'\n') {
                value.truncate(i);
                return value.trimmed();
            }
        }
        return value;
    };
    const auto text = [&](const char* key) {
        return upToNul(app->GetProfileStringEx(section, QString::fromLatin1(key), QString(), path));
    };
    const QString name = text("Name");
    const int type = TypeFromText(text("Type").trimmed());
    const auto id = decimal(text("ID"));
    const auto dockable = decimal(text("Dockable"));
    const auto labels = decimal(text("Labels"));
    const auto columns = decimal(text("Columns"));
    const auto count = decimal(text("Buttons"));
    const auto checked = ToolbarLayoutBlock::CheckDefinition(name, id, dockable, columns, count);
    // Everything that can reject the file is tested before the first assignment, so a failed read
    // leaves the toolbar as it was. A missing or unreadable Labels value counts as 0; a readable
    // one must be 0 or 1.
    if (!checked || type < 0 || labels.value_or(0) < 0 || labels.value_or(0) > 1)
        return false;

    m_name = name;
    m_fileName = fileName;
    m_type = std::uint32_t(type);
    m_imageId = ImageIdOfType(m_type);
    m_id = checked->id;
    m_dockable = checked->dockable;
    m_labels = labels.value_or(0);
    m_columns = checked->columns;
    // The defaults stay unless both numbers are large enough, so width and height are replaced
    // together or not at all. "24,22" is taken, whereas "22,30" keeps both defaults because the
    // width must exceed 22.
    m_buttonWidth = kDefaultButtonWidth;
    m_buttonHeight = kDefaultButtonHeight;
    const QStringList size = text("ButtonSize").split(u',');
    if (size.size() == 2) {
        const auto width = decimal(size[0]);
        const auto height = decimal(size[1]);
        if (width && height && *width > 22 && *height > 21) {
            m_buttonWidth = *width;
            m_buttonHeight = *height;
        }
    }
    // The object may already hold another definition, and texts left in the maps would show up on
    // buttons with the same command.
    m_savedButtons.clear();
    m_labelTexts.clear();
    m_commandTexts.clear();
    m_textOnly = false;
    const bool keypad = m_type == 16 || m_type == 32 || m_type == 259;
    for (int i = 0; i < checked->buttons; ++i) {
        const QString value = upToNul(
            app->GetProfileStringEx(section, QStringLiteral("Button_%1").arg(i), QString(), path));
        const ButtonValue fields = splitButtonValue(value);
        const int command = CommandFromName(fields.function.trimmed());
        // An unknown function drops only this button and the read goes on. The saved list can
        // therefore be shorter than the Buttons value, and its positions need not match the
        // numbers in the keys.
        if (command < 0)
            continue;
        m_savedButtons.push_back(ToolbarButton::ForCommand(command));
        // All separators have command 0 and would share one map entry, so label and command fields
        // behind them are ignored.
        if (command == 0)
            continue;
        if (!fields.label.trimmed().isEmpty()) {
            SetButtonLabel(command, fields.label);
            // One labelled button is enough to set this for the whole toolbar, but only for the
            // three keypad types.
            m_textOnly = m_textOnly || keypad;
        }
        if (fields.hasCommand)
            SetButtonCommand(command, fields.command);
    }
    // The members now match the file, so WriteFile has nothing to do until something changes.
    m_modified = false;
    return true;
}

bool CTermoraToolbar::WriteFile(const QString& dataFolder, const QString& fileName)
{
    if (!m_modified)
        return true;
    ProfileFileWriter file(dataFolder, fileName);
    if (!file.ok())
        return false;
    m_fileName = fileName;
    const QString section = QString::fromLatin1(kSection);
    // Button keys are numbered, so after a list gets shorter the old section would otherwise keep
    // the surplus entries.
    file.clearSection(section);
    file.write(section, QStringLiteral("Name"), m_name);
    file.write(section, QStringLiteral("Type"), TypeText(m_type));
    file.writeInt(section, QStringLiteral("ID"), m_id);
    file.writeInt(section, QStringLiteral("Dockable"), m_dockable);
    file.writeInt(section, QStringLiteral("Labels"), m_labels);
    file.writeInt(section, QStringLiteral("Columns"), m_columns);
    // Buttons() is used rather than the saved list, so a toolbar that still has its standard set
    // gets that set written out in full.
    const std::vector<ToolbarButton> buttons = Buttons();
    file.writeInt(section, QStringLiteral("Buttons"), int(buttons.size()));
    file.write(section, QStringLiteral("ButtonSize"),
               QStringLiteral("%1,%2").arg(m_buttonWidth).arg(m_buttonHeight));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int command = buttons[i].command;
        QString value = NameOfCommand(command);
        const QString label = GetButtonLabel(command);
        const QString commandText = GetButtonCommand(command);
        // The label field is also written when only a command exists, since the reader finds the
        // command by its place: CustomButton0,,run reads back with an empty label and the command
        // run. The command needs no quoting because it takes the rest of the value.
        if (!label.isEmpty() || !commandText.isEmpty())
            value += u',' + quotedLabel(label);
        if (!commandText.isEmpty())
            value += u',' + commandText;
        file.write(section, QStringLiteral("Button_%1").arg(i), value);
    }
    // When the commit fails m_modified stays set, so the next call tries to write again instead of
    // returning early.
    if (!file.commit())
        return false;
    m_modified = false;
    return true;
}
