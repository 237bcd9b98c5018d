/*
 * Keeps the list of interface languages and exchanges the Qt translator installed in the
 * application. Entry 0 is the built-in language and has no translator, so the selected index is
 * valid from the start and choosing 0 just removes the current translator. The selections by
 * abbreviation and by locale both end in Select, which alone changes the installed translator.
 */
#include "termora/shell/CLanguages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace {

// The candidates: the translation's locale, its abbreviation and its name.
struct Candidate
{
    // Goes into the file name: "zh_CN" looks for "termora_zh_CN.qm".
    const char* locale;
    const char* abbreviation;
    const char* name;
};
constexpr Candidate kCandidates[] = {
    {"de", "DE", "German"},
    {"zh_CN", "CHS", "Chinese (Simplified)"},
};

} // namespace

CLanguages::CLanguages(const QString& folder)
{
    m_entries.push_back({QStringLiteral("ENU"), QStringLiteral("English"), QString(), nullptr});
    QString where = folder;
    if (where.isEmpty() && QCoreApplication::instance())
        where = QCoreApplication::applicationDirPath();
    for (const Candidate& candidate : kCandidates) {
        const QString file =
            QDir(where).filePath(QStringLiteral("termora_%1.qm").arg(QLatin1String(candidate.locale)));
        auto translator = std::make_unique<QTranslator>();
        // With no folder known the file name would be relative to the current directory, so
        // nothing is taken. Skipped languages leave no gap: if only the Chinese file loads,
        // Chinese has index 1, so an index does not name a language for good.
        if (where.isEmpty() || !translator->load(file))
            continue;
        m_entries.push_back({QString::fromLatin1(candidate.abbreviation),
                             QString::fromLatin1(candidate.name), file, std::move(translator)});
    }
}

CLanguages::~CLanguages()
{
    // Takes the translator out of the application while the list still owns it.
    Select(0);
}

QString CLanguages::GetAbbreviation(int index) const
{
    return index >= 0 && index < Count() ? m_entries[std::size_t(index)].abbreviation : QString();
}

QString CLanguages::GetName(int index) const
{
    return index >= 0 && index < Count() ? m_entries[std::size_t(index)].name : QString();
}

bool CLanguages::Select(int index)
{
    if (index < 0 || index >= Count())
        return false;
    if (QCoreApplication::instance()) {
        // The old translator goes first: Qt asks the installed ones in turn, so a text the new one
        // lacks would otherwise appear in the old language.
        if (QTranslator* current = m_entries[std::size_t(m_selected)].translator.get())
            QCoreApplication::removeTranslator(current);
        if (QTranslator* chosen = m_entries[std::size_t(index)].translator.get())
            QCoreApplication::installTranslator(chosen);
    }
    m_selected = index;
    return true;
}

bool CLanguages::SelectByAbbreviation(const QString& abbreviation)
{
    for (int i = 0; i < Count(); ++i) {
        if (m_entries[std::size_t(i)].abbreviation == abbreviation)
            return Select(i);
    }
    return false;
}

QString CLanguages::AbbreviationOf(const QString& localeName)
{
    const QLocale locale(localeName);
    if (locale.language() == QLocale::German)
        return QStringLiteral("DEU");
    // "zh_TW" and "zh_HK" give "CHT", "zh_CN" gives "CHS".
    if (locale.language() == QLocale::Chinese)
        return locale.script() == QLocale::TraditionalChineseScript
                       || locale.territory() == QLocale::Taiwan
                       || locale.territory() == QLocale::HongKong
                   ? QStringLiteral("CHT")
                   : QStringLiteral("CHS");
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QString();
    return QLocale::languageToCode(locale.language()).toUpper();
}

bool CLanguages::SelectByLocale(const QString& localeName)
{
    const QString abbreviation = AbbreviationOf(localeName);
    // Nothing to look for, as with the "C" locale: the present language stays and this counts as
    // success.
    if (abbreviation.isEmpty())
        return true;
    if (SelectByAbbreviation(abbreviation))
        return true;
    // German arrives as "DEU" but is listed as "DE", so the first two letters are tried. "CHT"
    // becomes "CH", which no entry has, and the result is false.
    return abbreviation.size() == 3 && SelectByAbbreviation(abbreviation.left(2));
}
