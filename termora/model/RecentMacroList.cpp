/*
 * Keeps macro names in order of use and mirrors them to numbered entries in the settings store.
 * Reading filters the stored entries through the held macros and saves at once if the result
 * differs. Adding and removing change only memory and set m_changed, so WriteRecentMacros() must
 * follow for them to last. Removal and repair find names by table key, not by exact spelling.
 */
#include "termora/model/RecentMacroList.h"

#include "termora/model/CTermoraMacro.h"
#include "termora/model/SettingsNameTable.h"

#include "platform/AppBase.h"

#include <QHash>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("RecentMacrosList");
const QString kCount = QStringLiteral("MacroCount");

// A stored count is outside input: read no more entries than this. The list is completed from
// the held macros afterwards, so a larger store loses only the order of its tail.
constexpr int kMaxStoredEntries = 4096;

QString EntryName(int number)
{
    return QStringLiteral("Macro%1").arg(number);
}

// The store's table key.
QString MacroKey(const QString& name)
{
    return SettingsNameTable<CTermoraMacro>::Key(name);
}

qsizetype IndexOfKey(const QStringList& names, const QString& key)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (MacroKey(names[i]) == key)
            return i;
    }
    return -1;
}

} // namespace

void RecentMacroList::ReadRecentMacros(const QStringList& heldMacroNames)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app)
        return;

    QHash<QString, QString> held;   // key -> the macro's own name
    for (const QString& name : heldMacroNames)
        held.insert(MacroKey(name), name);

    // A negative count reads as 0, which leaves the list to be filled from the held macros alone.
    const int count = std::clamp(app->GetProfileIntEx(kSection, kCount, 0), 0, kMaxStoredEntries);
    QStringList stored;
    QStringList list;
    for (int i = 1; i <= count; ++i) {
        const QString name = app->GetProfileStringEx(kSection, EntryName(i), QString());
        // Rejected entries are kept here too, so the comparison after the loops notices drops, new
        // spellings and additions alike. Stored "beta", "gone" with held "Alpha", "Beta" gives the
        // list "Beta", "Alpha", which differs and is saved.
        stored.append(name);
        const auto found = held.constFind(MacroKey(name));
        if (name.isEmpty() || found == held.cend() || list.contains(*found))
            continue;
        list.append(*found);
    }
    for (const QString& name : heldMacroNames) {
        if (IndexOfKey(list, MacroKey(name)) < 0)
            list.append(name);
    }

    m_names = list;
    if (list != stored) {
        // Must be set first, as WriteRecentMacros() returns at once on an unmarked list.
        m_changed = true;
        WriteRecentMacros();
    }
}

void RecentMacroList::WriteRecentMacros()
{
    if (!m_changed)
        return;
    m_changed = false;
    platform::AppBase* app = platform::AppBase::instance();
    if (!app)
        return;
    // Removes the whole section first; otherwise a list that became shorter would leave its old
    // higher-numbered entries behind.
    app->WriteProfileStringEx(kSection, QString(), QString());
    app->WriteProfileIntEx(kSection, kCount, static_cast<int>(m_names.size()));
    for (qsizetype i = 0; i < m_names.size(); ++i)
        app->WriteProfileStringEx(kSection, EntryName(static_cast<int>(i + 1)), m_names[i]);
}

bool RecentMacroList::AddRecentMacro(const QString& name)
{
    // This comparison is exact: with "alpha" first, adding "Alpha" goes on and replaces the
    // spelling.
    if (!m_names.isEmpty() && m_names.first() == name)
        return false;
    // Taking out the old entry first keeps each macro in the list once: adding "C" to "A", "B",
    // "C" gives "C", "A", "B".
    RemoveMacro(name);
    m_names.prepend(name);
    m_changed = true;
    return true;
}

bool RecentMacroList::RemoveMacro(const QString& name)
{
    const qsizetype index = IndexOfKey(m_names, MacroKey(name));
    if (index < 0)
        return false;
    m_names.removeAt(index);
    m_changed = true;
    return true;
}
