// Every dialog of the print server, as it opens: Tab goes through its controls in the order they
// are drawn (top to bottom, left to right, a group's controls together, the closing buttons last).

#include "spoolex/ui/CQueueNameDialog.h"
#include "spoolex/ui/CSetupDialog.h"
#include "spoolex/ui/CSpoolexLoggingDialog.h"
#include "spoolex/ui/tests/SpoolexUiBed.h"
#include "testsupport/DrawnTabOrder.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(SpoolexTabOrderTest, EveryDialogTabsInTheOrderItIsDrawn)
{
    SpoolexUiBed bed;
    bed.queue(QStringLiteral("laser"));
    const struct
    {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> make;
    } rows[] = {
        {"Queue setup",
         [&] { return std::make_unique<CSetupDialog>(*bed.app, QStringLiteral("laser")); }},
        {"First queue setup", [&] { return std::make_unique<CSetupDialog>(*bed.app, QString()); }},
        {"Logging", [&] { return std::make_unique<CSpoolexLoggingDialog>(*bed.app); }},
        {"Queue name",
         [] {
             return std::make_unique<CQueueNameDialog>(QStringLiteral("New Print Queue"),
                                                       QStringLiteral("Name:"), QString());
         }},
    };
    for (const auto& row : rows) {
        const std::unique_ptr<QDialog> dialog = row.make();
        EXPECT_EQ(DrawnTabOrder::Faults(*dialog).toStdString(), "") << row.dialog;
    }
}

} // namespace
