#include "termora/shell/CLocalFonts.h"

#include "platform/KeptFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

CLocalFonts::CLocalFonts()
{
    if (QCoreApplication::instance())
        m_programFolder = QCoreApplication::applicationDirPath();
}

CLocalFonts::~CLocalFonts()
{
    // Removed from the last added, as they came.
    while (!m_fonts.isEmpty())
        QFontDatabase::removeApplicationFont(m_fonts.takeLast().id);
}

int CLocalFonts::AddFolderFonts(const QString& folder)
{
    const QDir dir(folder.isEmpty() ? m_programFolder : folder);
    if (dir.path().isEmpty())
        return 0;
    int families = 0;
    for (const char* pattern : {"*.fnt", "*.fon", "*.ttf"}) {
        // Name filters ignore case: "*.ttf" also finds "TERM.TTF" copied from Windows.
        QDir matches(dir.path());
        matches.setNameFilters({QLatin1String(pattern)});
        matches.setFilter(QDir::Files | QDir::Readable);
        matches.setSorting(QDir::Name);
        for (const QString& name : matches.entryList()) {
            const QString path = matches.filePath(name);
            // In the data folder, only the user's own font files that nobody else may write.
            if (platform::KeptFile::Look(QFile::encodeName(path).constData()) != 0)
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0)
                continue;
            families += static_cast<int>(QFontDatabase::applicationFontFamilies(id).size());
            m_fonts.append({path, id});
        }
    }
    return families;
}

QStringList CLocalFonts::Files() const
{
    QStringList files;
    for (const AddedFont& font : m_fonts)
        files.append(font.path);
    return files;
}
