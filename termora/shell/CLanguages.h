#pragma once
// The interface languages: the built-in one (English, "ENU") and every translation of the
// program found beside it ("termora_<locale>.qm", made from translations/*.ts by the build) for
// German and Simplified Chinese. Selecting a language installs its translator; texts made
// afterwards (the menus, when the frame rebuilds them) come in that language. The choice is kept
// as Configuration `LanguageCode` by its caller.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTranslator;

class CLanguages
{
public:
    // Looks for translations in the folder (the program's folder when empty).
    explicit CLanguages(const QString& folder = QString());
    virtual ~CLanguages();
    CLanguages(const CLanguages&) = delete;
    CLanguages& operator=(const CLanguages&) = delete;

    int Count() const { return int(m_entries.size()); }
    QString GetAbbreviation(int index) const;
    QString GetName(int index) const;
    bool IsCurrent(int index) const { return index == m_selected; }
    int Selected() const { return m_selected; }

    // Installs the language's translator (none for the built-in one); false beyond the list.
    bool Select(int index);
    // The first entry with exactly that abbreviation; false (no change) when none has it.
    bool SelectByAbbreviation(const QString& abbreviation);
    // The language of the locale ("de_CH" gives "DEU", then "DE"); true when one was selected or
    // the locale has no abbreviation.
    bool SelectByLocale(const QString& localeName);

    // The Windows-style abbreviation of a locale name: "DEU" for German, "CHS" for Simplified
    // Chinese, else the language's code in capitals.
    static QString AbbreviationOf(const QString& localeName);

private:
    struct Entry
    {
        QString abbreviation;
        QString name;
        QString file; // empty for the built-in language
        std::unique_ptr<QTranslator> translator;
    };

    std::vector<Entry> m_entries;
    int m_selected = 0;
};
