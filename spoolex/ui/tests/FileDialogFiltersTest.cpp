// The string table's file dialog filters as the dialogs show them.
#include "common/ResourceText.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/FileDialogFilters.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDialogFilters, PairsBecomeNameFilters)
{
    InstallSpoolexStringTables();
    const struct
    {
        QString stored;
        QString shown;
    } cases[] = {
        {LoadResourceString(spoolex_strings::IDS_TRACE_FILE_FILTER),
         QStringLiteral("Trace files (*.trc);;All Files (*)")},
        {LoadResourceString(spoolex_strings::IDS_TEXT_FILE_FILTER),
         QStringLiteral("Text Files (*.txt);;All Files (*)")},
        // A description without its pattern is dropped.
        {QStringLiteral("Logs (*.log)|*.log|Dangling"), QStringLiteral("Logs (*.log)")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_dialog_filters::NameFilters(c.stored), c.shown) << c.stored.toStdString();
}

} // namespace
