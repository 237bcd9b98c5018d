/*
 * Looks for the manual beside the executable and hands it to ShellOpen only if it is a file;
 * otherwise nothing happens.
 */
#include "spoolex/ui/SpoolexHelp.h"

#include "common/ShellCommands.h"
#include "spoolex/CSpoolexApp.h"

#include <QCoreApplication>
#include <QFileInfo>

QString SpoolexManualPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/spoolex.md");
}

void ShowSpoolexHelp(CSpoolexApp& /*app*/, std::uint32_t /*helpId*/)
{
    const QString manual = SpoolexManualPath();
    if (QFileInfo(manual).isFile())
        ShellOpen(manual, 1);
}
