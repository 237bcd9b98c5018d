#pragma once
// The recent-macros list of the settings store: macro names, most recent first, kept in the
// settings section "RecentMacrosList" as MacroCount and Macro1, Macro2, ... (AppBase profile
// functions, no INI file).
//
// Every entry names a held macro by that macro's own name, once. Names are matched the way the
// store keys its tables: upper-casing "a"-"z" only.

#include <QString>
#include <QStringList>

class RecentMacroList
{
public:
    // Reads the section and repairs it against the held macros (their names in the macro table's
    // order): entries naming no held macro are dropped, a second entry for a macro is dropped, an
    // entry is spelled as the macro's own name, and held macros the list lacks are appended. When
    // that changed the list, it is written back at once.
    void ReadRecentMacros(const QStringList& heldMacroNames);

    // Rewrites the section when the list is marked changed, and clears the mark.
    void WriteRecentMacros();

    // Puts the name first. False (and no change) when it already is first; the caller rebuilds
    // the macro menus on true.
    bool AddRecentMacro(const QString& name);

    // Takes a deleted macro's name out of the list; true when it was there.
    bool RemoveMacro(const QString& name);

    const QStringList& names() const { return m_names; }
    bool isChanged() const { return m_changed; }

private:
    QStringList m_names;
    bool m_changed = false;
};
