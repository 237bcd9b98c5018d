/*
 * Lists the existing code page folders, the desktop's data locations before the build's own
 * folder, so a search in list order meets installed files first.
 */
#include "common/ShippedCodePages.h"

#include <QDir>
#include <QStandardPaths>

QStringList ShippedCodePages::Folders()
{
    QStringList folders;
    // Cleaning comes before the comparison, so two spellings of one path give one entry.
    const auto add = [&folders](const QString& folder) {
        const QString path = QDir::cleanPath(folder);
        if (QDir(path).exists() && !folders.contains(path))
            folders.append(path);
    };
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(data + QStringLiteral("/orvane/codepages"));
#ifdef ORVANE_BUILT_CODE_PAGES
    add(QStringLiteral(ORVANE_BUILT_CODE_PAGES));
#endif
    return folders;
}
