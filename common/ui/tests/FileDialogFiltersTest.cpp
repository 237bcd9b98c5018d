// The string tables' file dialog filters as the dialogs show them.
#include "common/ui/FileDialogFilters.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDialogFilters, PairsBecomeNameFilters)
{
    const struct
    {
        QString stored;
        QString shown;
    } cases[] = {
        {QStringLiteral("Trace files (*.trc)|*.trc|All Files (*.*)|*.*||"),
         QStringLiteral("Trace files (*.trc);;All Files (*)")},
        {QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"),
         QStringLiteral("Text Files (*.txt);;All Files (*)")},
        // A description without its pattern is dropped.
        {QStringLiteral("Logs (*.log)|*.log|Dangling"), QStringLiteral("Logs (*.log)")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_dialog_filters::NameFilters(c.stored), c.shown) << c.stored.toStdString();
}

} // namespace
