/*
 * Trims and checks a typed queue name, and loops a dialog around that check. The asking function
 * gives the check a copy, so a refused user gets back exactly what was typed while the caller
 * receives the trimmed name. Text tests run before the look-up among the app's queues, and the
 * first that fails picks the message.
 */
#include "spoolex/ui/QueueNames.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/LpdNames.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CQueueNameDialog.h"

using namespace spoolex_strings;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

} // namespace

namespace queue_names {

std::uint16_t CheckNewQueueName(const CSpoolexApp& app, QString& name)
{
    // Only the tail is trimmed: "office  \t" becomes "office", while " lead" keeps its blank and
    // is refused by the loop below.
    while (!name.isEmpty() && isBlank(name.back()))
        name.chop(1);
    for (const QChar c : name) {
        if (isBlank(c))
            return IDS_QUEUE_NAME_WHITE_SPACE;
    }
    if (!lpd::IsValidQueueName(name))
        return IDS_QUEUE_NAME_NOT_FILE_NAME;
    if (app.FindQueue(name))
        return IDS_QUEUE_EXISTS;
    return 0;
}

QString AskNewQueueName(const CSpoolexApp& app, QWidget* parent)
{
    const QString product = LoadResourceString(IDS_PRODUCT_NAME);
    QString text;
    for (;;) {
        CQueueNameDialog dialog(FormatString(LoadResourceString(IDS_NEW_QUEUE_CAPTION), product),
                                LoadResourceString(IDS_NEW_QUEUE_PROMPT), text, parent);
        if (platform::runModalDialog(dialog) != QDialog::Accepted)
            return QString();
        text = dialog.Name();
        QString name = text;
        const std::uint16_t refusal = CheckNewQueueName(app, name);
        if (refusal == 0)
            return name;
        platform::messageBox(FormatString(LoadResourceString(refusal), name), product,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, parent);
    }
}

} // namespace queue_names
