/*
 * Keeps the terminal models in one vector, filled from the built-in table and extended when a
 * custom screen size is asked for. Every entry goes through AddType, which also attaches the host
 * reply data that fits the family. The look-ups scan from the front, so the earliest match wins.
 * GetTypeName is a look-up that can append, so pointers obtained from FindType, FindTypeByName or
 * GetAt must not be kept across it.
 */
#include "termora/model/CTermoraTerminalTypes.h"

#include "common/FormatString.h"
#include "termora/model/TERMINALMODEL.h"
#include "termora/model/TerminalFamilies.h"

#include <QLatin1StringView>
#include <QStringView>

namespace {

// The models GetTypeName adds for sizes no built-in model has.
struct DynamicModel
{
    std::uint32_t family;
    QLatin1StringView nameFormat; // rows, then columns
    QLatin1StringView telnetTypes;
};

// A family without a row here cannot get custom sizes: GetTypeName returns an empty text for it
// and adds nothing.
constexpr DynamicModel kDynamicModels[] = {
    {kFamily3279, QLatin1StringView("IBM DYNAMIC (%dx%d)"), QLatin1StringView("IBM-DYNAMIC")},
    {kFamilyAnsi, QLatin1StringView("ANSI (%dx%d)"), QLatin1StringView("ANSI")},
    {kFamilyVt100, QLatin1StringView("VT100 (%dx%d)"), QLatin1StringView("DEC-VT100")},
    {kFamilyVt220, QLatin1StringView("VT220 (%dx%d)"), QLatin1StringView("DEC-VT220")},
};

} // namespace

CTermoraTerminalTypes::CTermoraTerminalTypes()
{
    m_types.reserve(kTerminalModels.size());
    for (const TERMINALMODEL& model : kTerminalModels) {
        AddType(QStringView(model.name).toString(), QStringView(model.telnetTypes).toString(),
                model.family, model.rows, model.columns);
    }
    // Taken after the loop because AddType can drop a model; it therefore counts the entries
    // really added.
    m_builtInCount = GetCount();
}

CTermoraTerminalTypes::~CTermoraTerminalTypes() = default;

void CTermoraTerminalTypes::AddType(const QString& name, const QString& telnetTypes,
                                    std::uint32_t family, std::uint16_t rows,
                                    std::uint16_t columns)
{
    if (family > kFamilyLast)
        return;
    TERMINALTYPE& type = m_types.emplace_back();
    type.name = name;
    type.telnetTypes = telnetTypes;
    type.family = family;
    type.rows = rows;
    type.columns = columns;
    // The replies state the screen size, so they are built per entry from its own rows and
    // columns. A family matching neither test keeps both members unset.
    if (GetFamilyGroup(family) == kGroup3270)
        type.queryReplies3270 = std::make_unique<const QueryReplySet3270>(rows, columns);
    else if (family == kFamily5250)
        type.queryResponse5250 = queryresponse5250::ForSize(rows, columns);
}

void CTermoraTerminalTypes::RemoveType(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Later entries move down by one, so indexes above this one change as well as pointers.
    m_types.erase(m_types.begin() + index);
}

QString CTermoraTerminalTypes::GetTypeName(std::uint32_t family, std::uint16_t rows,
                                           std::uint16_t columns)
{
    // Searching first keeps a size from being added twice: the second request for it finds the
    // entry made by the first.
    if (const TERMINALTYPE* type = FindType(family, rows, columns))
        return type->name;
    for (const DynamicModel& model : kDynamicModels) {
        if (model.family == family) {
            // For the VT220 family with 50 rows and 132 columns this gives "VT220 (50x132)".
            const QString name = FormatString(QString(model.nameFormat), rows, columns);
            AddType(name, QString(model.telnetTypes), family, rows, columns);
            return name;
        }
    }
    return QString();
}

const TERMINALTYPE* CTermoraTerminalTypes::FindType(std::uint32_t family, std::uint16_t rows,
                                                    std::uint16_t columns) const
{
    for (const TERMINALTYPE& type : m_types) {
        if (type.family == family && type.rows == rows && type.columns == columns)
            return &type;
    }
    return nullptr;
}

const TERMINALTYPE* CTermoraTerminalTypes::FindTypeByName(const QString& name) const
{
    for (const TERMINALTYPE& type : m_types) {
        if (type.name == name)
            return &type;
    }
    return nullptr;
}

const TERMINALTYPE* CTermoraTerminalTypes::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_types[static_cast<std::size_t>(index)];
}
