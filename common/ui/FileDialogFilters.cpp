/*
 * Turns filter text separated by bars into the list separated by ";;" that Qt expects, keeping
 * only the descriptions: Qt reads the pattern from their parentheses.
 */
#include "common/ui/FileDialogFilters.h"

#include <QStringList>

namespace file_dialog_filters {

QString NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    // A last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // "*.*" means every file, names without a point included.
        if (parts[i + 1] == QStringLiteral("*.*"))
            description.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        filters.append(description);
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace file_dialog_filters
