/*
 * Puts a section name under Spoolex's own settings root.
 */
#include "spoolex/PrintQueueHost.h"

QString PrintQueueHost::Section(const QString& section)
{
    return QStringLiteral("Spoolex\\") + section;
}
