#include "spoolex/ui/SpoolexHelp.h"

#include "common/ShellCommands.h"
#include "spoolex/CSpoolexApp.h"

#include <QString>

void ShowSpoolexHelp(CSpoolexApp& app, std::uint32_t helpId)
{
    if (app.GetPolicy(QStringLiteral("DisableOnlineHelp"), 0) != 0)
        return;
    QString address = QStringLiteral("https://www.orvane.com/manuals/spoolex/index.htm");
    if (helpId == 915)
        address += QStringLiteral("?HIDD_PAGE_LAYOUT.htm");
    else if (helpId == 916)
        address += QStringLiteral("?HIDD_PRINT_QUEUE_SETUP.htm");
    ShellOpen(address, 1);
}
