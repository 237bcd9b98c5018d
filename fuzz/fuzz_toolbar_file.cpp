// Toolbar files (.ttb). A file that reads must write, read back to the same kind, ids, options,
// buttons, labels and command strings, and write the same file again.
#include "fuzz/FuzzSupport.h"

#include "termora/model/CTermoraToolbar.h"

namespace {

QString describe(const CTermoraToolbar& bar)
{
    QStringList parts{bar.GetName(), QString::number(bar.GetType()), QString::number(bar.GetId()),
                      QString::number(bar.GetDockable()), QString::number(bar.GetColumns()),
                      QString::number(bar.GetLabels()), QString::number(bar.GetButtonWidth()),
                      QString::number(bar.GetButtonHeight())};
    // The buttons the bar shows: a file whose listed buttons are all unreadable keeps the bar's
    // built-in ones, and writes those.
    for (const ToolbarButton& button : bar.Buttons())
        parts << QStringLiteral("%1[%2|%3]")
                     .arg(button.command)
                     .arg(bar.GetButtonLabel(button.command), bar.GetButtonCommand(button.command));
    return parts.join(u' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpWithSettings();
    const QString folder = fuzz::folder(QStringLiteral("toolbars"));
    fuzz::writeFile(folder + QStringLiteral("in.ttb"), fuzz::bytes(data, size));
    CTermoraToolbar bar;
    if (!bar.ReadFile(folder, QStringLiteral("in.ttb")))
        return 0;
    bar.SetModified(true);
    FUZZ_CHECK(bar.WriteFile(folder, QStringLiteral("first.ttb")));
    CTermoraToolbar again;
    FUZZ_CHECK(again.ReadFile(folder, QStringLiteral("first.ttb")));
    FUZZ_CHECK_MSG(describe(again) == describe(bar),
                   describe(bar) + QStringLiteral(" became ") + describe(again));
    again.SetModified(true);
    FUZZ_CHECK(again.WriteFile(folder, QStringLiteral("second.ttb")));
    FUZZ_CHECK(fuzz::readFile(folder + QStringLiteral("first.ttb"))
               == fuzz::readFile(folder + QStringLiteral("second.ttb")));
    return 0;
}
