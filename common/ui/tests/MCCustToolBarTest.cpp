// The customisable toolbar: the stored
// state by control id and version, the archive form, the customise dialog (add, remove, move,
// Reset and Reset with Ctrl) offscreen, child controls that follow their buttons and a floating
// bar without row ends in one row.
#include "common/ui/MCCustToolBar.h"
#include "common/ui/MCustomizeToolbarDialog.h"
#include "common/ToolbarLayoutBlock.h"
#include "platform/AppBase.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/DrawnTabOrder.h"

#include <QBuffer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using Customise = MCustomizeToolbarDialog::Control;

// Finds the button by its Qt object name, so the names in Customise must match those the dialog
// gives its buttons; findChild returns null for a name that no button has.
QPushButton* customiseButton(const MCustomizeToolbarDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QLatin1String(name));
}

// The save, the raw read and the damaged write of the first test all have to use this one section,
// or they would look at different values.
const QString kStateSection = QStringLiteral("ToolbarStates");

// Reduces the bar to its command ids in bar order, a separator showing as 0. States and texts are
// left out, so a test that cares about those compares SnapshotButtons itself.
std::vector<std::int32_t> commandsOf(const MCCustToolBar& bar)
{
    std::vector<std::int32_t> commands;
    for (const ToolbarButton& button : bar.SnapshotButtons())
        commands.push_back(button.command);
    return commands;
}

// A bar loaded with A, B, a separator and C (commands 101, 102, 0, 103).
struct LoadedBar
{
    // The control id becomes part of the name the state is stored under, and the texts are what
    // the customise dialog lists, such as "Button 103". The load is checked with EXPECT because
    // gtest's ASSERT macros return from the function, which a constructor does not allow.
    LoadedBar()
    {
        bar.SetControlId(0xE800);
        EXPECT_TRUE(bar.LoadBitmapButtons({101, 102, 0, 103}, {}));
        for (int id : {101, 102, 103})
            bar.SetButtonText(id, QStringLiteral("Button %1").arg(id));
    }
    MCCustToolBar bar;
};

// Answers the next modal dialog with the steps, then closes it.
class DialogSteps
{
public:
    // The handler holds this object's address, so the object has to stay in place and outlive
    // every dialog it answers. The steps are copied into the handler, while whatever they capture
    // by reference must still live when the dialog opens.
    explicit DialogSteps(std::function<void(MCustomizeToolbarDialog&)> steps)
    {
        m_previous = platform::setModalDialogHandler([this, steps](QDialog& dialog) {
            // Counted before the type is known: another kind of dialog raises the count too, but
            // no steps run on it.
            ++shown;
            auto* customise = dynamic_cast<MCustomizeToolbarDialog*>(&dialog);
            if (customise)
                steps(*customise);
            return int(QDialog::Accepted);
        });
    }
    // Puts back the handler found at construction, so objects whose lifetimes overlap must end in
    // reverse order of their creation.
    ~DialogSteps() { platform::setModalDialogHandler(m_previous); }
    int shown = 0;

private:
    platform::ModalDialogHandler m_previous;
};

TEST(CustToolBarTest, StoresStateUnderTheControlIdAndHonoursTheVersion)
{
    ConfigSandbox sandbox;
    platform::AppBase app;
    LoadedBar loaded;
    MCCustToolBar& bar = loaded.bar;
    EXPECT_EQ(MCCustToolBar::StateValueName(0xE800), QStringLiteral("ToolBar State(0xE800)"));
    EXPECT_EQ(MCCustToolBar::StateValueName(0x00CD), QStringLiteral("ToolBar State(0x00CD)"));
    // Dropping A makes the stored layout (102, 0, 103) differ from the loaded one, so a restore
    // that did nothing can be told from one that worked.
    ASSERT_TRUE(bar.DeleteButton(0));
    ASSERT_TRUE(bar.SaveState(kStateSection, 2));
    QByteArray stored;
    ASSERT_TRUE(app.GetProfileBinaryEx(kStateSection, QStringLiteral("ToolBar State(0xE800)"), stored));

    struct Case
    {
        int version;
        bool applied;
    };
    // The state was saved as version 2. Asking for 3 refuses it, 2 matches, and 0 and -1 take it
    // whatever version it carries.
    for (const Case& c : {Case{3, false}, Case{2, true}, Case{0, true}, Case{-1, true}}) {
        SCOPED_TRACE(c.version);
        // Each pass starts from the loaded four buttons. Without this the passes for 0 and -1
        // would find the three buttons of the pass before and succeed even if nothing was
        // restored.
        bar.SetButtonArray(bar.LoadedButtons());
        EXPECT_EQ(bar.RestoreState(kStateSection, c.version), c.applied);
        EXPECT_EQ(commandsOf(bar), c.applied ? std::vector<std::int32_t>({102, 0, 103})
                                             : std::vector<std::int32_t>({101, 102, 0, 103}));
    }

    // A damaged value leaves the buttons; another id reads another value.
    app.WriteProfileBinaryEx(kStateSection, QStringLiteral("ToolBar State(0xE800)"),
                             stored.left(stored.size() - 3));
    bar.SetButtonArray(bar.LoadedButtons());
    // Version 0 accepted the whole value above, so this refusal can only come from the three
    // missing bytes.
    EXPECT_FALSE(bar.RestoreState(kStateSection, 0));
    EXPECT_EQ(commandsOf(bar), std::vector<std::int32_t>({101, 102, 0, 103}));
    EXPECT_FALSE(bar.RestoreState(kStateSection, 0, 0x1234));

    // With remember, every change is saved at once.
    EXPECT_FALSE(bar.RestoreState(QStringLiteral("Remembered"), 5, -1, true));
    // Nothing was stored in this section, so the restore above failed, yet it still switched
    // remembering on: this move has to write the value with no call of SaveState.
    ASSERT_TRUE(bar.MoveButton(0, 1));
    ASSERT_TRUE(app.GetProfileBinaryEx(QStringLiteral("Remembered"),
                                       QStringLiteral("ToolBar State(0xE800)"), stored));
    // The stored value carries the version beside the layout. The first part must be the 5 given
    // to RestoreState, and the second must decode to the bar's full buttons, not just their
    // commands.
    const auto split = ToolbarLayoutBlock::SplitState(stored);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, 5);
    EXPECT_EQ(ToolbarLayoutBlock::Decode(split->second), bar.SnapshotButtons());
}

TEST(CustToolBarTest, ArchiveRoundTripAndTruncatedArchive)
{
    LoadedBar from;
    from.bar.DeleteButton(2);
    QByteArray archive;
    {
        // The block ends the stream before the archive's size is taken and its bytes are read
        // back.
        QDataStream out(&archive, QIODevice::WriteOnly);
        ASSERT_TRUE(from.bar.Serialize(out, true));
    }
    // Removing the separator leaves three buttons, so 6 fixed bytes and 3 * 20 give 66; a fourth
    // button would make it 86.
    EXPECT_EQ(archive.size(), 2 + 4 + 3 * 20);
    // This bar already holds four buttons, so the three expected after reading show that the
    // archive replaces the layout and does not add to it.
    LoadedBar to;
    {
        QDataStream in(archive);
        ASSERT_TRUE(to.bar.Serialize(in, false));
    }
    EXPECT_EQ(commandsOf(to.bar), std::vector<std::int32_t>({101, 102, 103}));
    LoadedBar damaged;
    // One archive of 65 bytes breaks off inside the last button, the other of 1 byte before the
    // fixed part is complete. Both go to the same bar, so buttons changed by the first failure
    // would show as well.
    for (const QByteArray& broken : {archive.left(archive.size() - 1), archive.left(1)}) {
        QDataStream in(broken);
        EXPECT_FALSE(damaged.bar.Serialize(in, false));
        EXPECT_EQ(commandsOf(damaged.bar), std::vector<std::int32_t>({101, 102, 0, 103}));
    }
}

TEST(CustToolBarTest, CustomiseDialogAddsRemovesMovesAndResets)
{
    LoadedBar loaded;
    MCCustToolBar& bar = loaded.bar;
    // An earlier customisation: C is gone.
    bar.DeleteButton(3);
    // These steps run inside the sendEvent call further down, while the dialog is open. A failing
    // ASSERT leaves only this lambda, not the test.
    DialogSteps steps([&](MCustomizeToolbarDialog& dialog) {
        auto* reset = customiseButton(dialog, Customise::Reset);
        // Offered: a separator and C.
        ASSERT_EQ(dialog.Available()->count(), 2);
        EXPECT_EQ(dialog.Available()->item(1)->text(), QStringLiteral("Button 103"));
        // Remove A and B.
        dialog.Current()->setCurrentRow(0);
        QTest::mouseClick(customiseButton(dialog, Customise::Remove), Qt::LeftButton);
        // B has moved up to row 0 once A is gone, so the same row is chosen again for the second
        // removal.
        dialog.Current()->setCurrentRow(0);
        QTest::mouseClick(customiseButton(dialog, Customise::Remove), Qt::LeftButton);
        // Checked with the dialog still open: each click changes the bar at once, not when the
        // dialog closes.
        EXPECT_EQ(commandsOf(bar), std::vector<std::int32_t>({0}));
        // Reset brings back the layout of the start of customising.
        QTest::mouseClick(reset, Qt::LeftButton);
        // C stays away, because the bar had already lost it when customising began.
        EXPECT_EQ(commandsOf(bar), std::vector<std::int32_t>({101, 102, 0}));
        // Add C at the front, move it down.
        dialog.Available()->setCurrentRow(1);
        // The current row on this side is where Add inserts: with row 0 chosen, C lands before A.
        dialog.Current()->setCurrentRow(0);
        QTest::mouseClick(customiseButton(dialog, Customise::Add), Qt::LeftButton);
        EXPECT_EQ(commandsOf(bar), std::vector<std::int32_t>({103, 101, 102, 0}));
        // C has left the offered list now that it is on the bar, while the separator stays on
        // offer.
        EXPECT_EQ(dialog.Available()->count(), 1);
        dialog.Current()->setCurrentRow(0);
        QTest::mouseClick(customiseButton(dialog, Customise::Down), Qt::LeftButton);
        EXPECT_EQ(commandsOf(bar), std::vector<std::int32_t>({101, 103, 102, 0}));
        // The selection moves along with the button, which lets the Up click below act on C
        // without choosing it again.
        EXPECT_EQ(dialog.Current()->currentRow(), 1);
        QTest::mouseClick(customiseButton(dialog, Customise::Up), Qt::LeftButton);
        EXPECT_EQ(commandsOf(bar), std::vector<std::int32_t>({103, 101, 102, 0}));
        // Reset with Ctrl: the layout the bar was loaded with.
        QTest::mouseClick(reset, Qt::LeftButton, Qt::ControlModifier);
        // C is back, which the plain Reset above did not do.
        EXPECT_EQ(commandsOf(bar), std::vector<std::int32_t>({101, 102, 0, 103}));
    });
    // A right click on the bar opens the dialog.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), bar.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(&bar, &click);
    // If no dialog had opened, none of the expectations in the steps would have run and the test
    // would pass unnoticed; this count rules that out.
    EXPECT_EQ(steps.shown, 1);
}

TEST(CustToolBarTest, CustomiseDialogTabsInTheOrderItIsDrawn)
{
    LoadedBar loaded;
    // Starts out as a text that is not empty, so a dialog that never opens fails the comparison at
    // the end.
    QString faults = QStringLiteral("<not shown>");
    DialogSteps steps([&](MCustomizeToolbarDialog& dialog) {
        dialog.Current()->setCurrentRow(0);
        faults = DrawnTabOrder::Faults(dialog);
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2),
                            loaded.bar.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(&loaded.bar, &click);
    EXPECT_EQ(faults.toStdString(), "");
}

TEST(CustToolBarTest, ChildControlFollowsItsButton)
{
    LoadedBar loaded;
    MCCustToolBar& bar = loaded.bar;
    // Qt calls a child visible only while its parents are shown, so the visibility checks below
    // need the bar on screen.
    bar.show();
    auto* combo = new QComboBox;
    bar.AddChildControl(102, combo);
    EXPECT_EQ(bar.FindChildControl(102), combo);
    EXPECT_EQ(bar.FindChildControl(101), nullptr);
    EXPECT_TRUE(combo->isVisible());
    // mapTo needs the bar among the combo's parents. The combo's centre must fall on index 1, the
    // place of 102.
    EXPECT_EQ(bar.ButtonIndexAt(combo->mapTo(&bar, combo->rect().center())), 1);
    bar.DeleteButton(1);
    EXPECT_FALSE(combo->isVisible());
    // The control belongs to the command, not to the position: the bar is now 101, 0, 103, so
    // index 3 appends a new button for 102, and the hidden combo appears there.
    bar.InsertButton(3, ToolbarButton::ForCommand(102));
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(bar.ButtonIndexAt(combo->mapTo(&bar, combo->rect().center())), 3);
}

TEST(CustToolBarTest, RowEndsMakeRowsAndAFloatingBarWithoutThemIsOneRow)
{
    QMainWindow frame;
    auto* bar = new MCCustToolBar(&frame);
    frame.addToolBar(bar);
    ASSERT_TRUE(bar->LoadBitmapButtons({101, 102, 103, 104}, {}));
    frame.show();
    // The rows as laid out once the pending layout requests have run.
    const auto rowOf = [&](int index) {
        // Layout requests are posted events; without delivering them the y positions would be
        // those of the previous layout.
        QCoreApplication::sendPostedEvents();
        return bar->ButtonWidget(index)->mapTo(bar, QPoint()).y();
    };
    bar->SetRows(2, false);
    EXPECT_EQ(rowOf(0), rowOf(1));
    EXPECT_LT(rowOf(1), rowOf(2));
    EXPECT_EQ(rowOf(2), rowOf(3));
    // Floating, and every row end gone: one row.
    bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bar->move(-50, -40);
    // setWindowFlags hides the widget, so it has to be shown again.
    bar->show();
    std::vector<ToolbarButton> buttons = bar->SnapshotButtons();
    // Clears the row end bit alone and keeps the other state bits; the cast is there because ~
    // yields an int.
    for (ToolbarButton& button : buttons)
        button.state &= std::uint8_t(~ToolbarButton::kStateWrap);
    bar->SetButtonArray(buttons);
    bar->OnToolBarChange();
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(rowOf(i), rowOf(0));
}

// A bar docked in a shown frame: after each step of the customise dialog every button stands in
// the bar's visible area, and a right click on a greyed button opens the dialog as anywhere else.
TEST(CustToolBarTest, ADockedBarShowsItsButtonsAfterEachCustomiseStep)
{
    QMainWindow frame;
    auto* bar = new MCCustToolBar(&frame);
    frame.addToolBar(bar);
    ASSERT_TRUE(bar->LoadBitmapButtons({101, 102, 0, 103}, {}));
    for (int id : {101, 102, 103})
        bar->SetButtonText(id, QStringLiteral("Button %1").arg(id));
    frame.resize(600, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const auto allShown = [&] {
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < bar->ButtonCount(); ++i) {
            // Separators are skipped, so the widget of a separator is never asked for.
            if (bar->Button(i).IsSeparator())
                continue;
            QToolButton* tool = bar->ButtonWidget(i);
            const QRect inBar(tool->mapTo(bar, QPoint()), tool->size());
            // A button squeezed below 4 pixels or reaching over the bar's edge counts as not
            // shown, even if Qt calls it visible.
            if (!tool->isVisible() || tool->width() < 4 || !bar->rect().contains(inBar))
                return false;
        }
        // An empty bar would pass the loop without a check, so it counts as a failure.
        return bar->ButtonCount() > 0;
    };
    ASSERT_TRUE(allShown());
    // The steps share one bar and build on each other: 102, 0, 103 after remove, 101 at the front
    // again after add, 102 before 101 after move, and the loaded layout after reset.
    const std::pair<const char*, std::function<void(MCustomizeToolbarDialog&)>> steps[] = {
        {"remove",
         [](MCustomizeToolbarDialog& dialog) {
             dialog.Current()->setCurrentRow(0);
             QTest::mouseClick(customiseButton(dialog, Customise::Remove), Qt::LeftButton);
         }},
        {"add",
         [](MCustomizeToolbarDialog& dialog) {
             // The separator is offered first, so the last row is the button just removed.
             dialog.Available()->setCurrentRow(dialog.Available()->count() - 1);
             dialog.Current()->setCurrentRow(0);
             QTest::mouseClick(customiseButton(dialog, Customise::Add), Qt::LeftButton);
         }},
        {"move",
         [](MCustomizeToolbarDialog& dialog) {
             dialog.Current()->setCurrentRow(0);
             QTest::mouseClick(customiseButton(dialog, Customise::Down), Qt::LeftButton);
         }},
        {"reset",
         [](MCustomizeToolbarDialog& dialog) {
             dialog.Current()->setCurrentRow(0);
             // Removes a button first, so that Reset has something to bring back.
             QTest::mouseClick(customiseButton(dialog, Customise::Remove), Qt::LeftButton);
             QTest::mouseClick(customiseButton(dialog, Customise::Reset),
                               Qt::LeftButton, Qt::ControlModifier);
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        // Lives for one pass, so its handler is gone and its count is new when the next step
        // begins.
        DialogSteps dialog(step);
        bar->Customize();
        EXPECT_EQ(dialog.shown, 1);
        EXPECT_TRUE(allShown());
    }

    // The first button greyed, as the owner's update step does; a right click on it.
    bar->SetCommandEnabled(101, false);
    // Relies on the last step having put 101 back at index 0; otherwise the click would hit a
    // button that is still enabled.
    ASSERT_FALSE(bar->ButtonWidget(0)->isEnabled());
    DialogSteps dialog([](MCustomizeToolbarDialog&) {});
    QTest::mouseClick(bar->ButtonWidget(0), Qt::RightButton);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialog.shown, 1);
}

TEST(CustToolBarTest, ButtonTextsComeFromTheStringTableParts)
{
    static const platform::StringTableEntry kTexts[] = {
        {32780, "Connect to a host computer\nConnect\nConnect Now"},
        {32781, "Close the session\nClose"},
    };
    platform::StringTable::install(kTexts);
    MCCustToolBar bar;
    ASSERT_TRUE(bar.LoadBitmapButtons({32780, 32781}, {}));
    // The info text is the third part of the entry. An entry with two parts, like 32781, falls
    // back on its second, "Close".
    EXPECT_EQ(bar.ButtonInfoText(32780), QStringLiteral("Connect Now"));
    EXPECT_EQ(bar.ButtonInfoText(32781), QStringLiteral("Close"));
    // The tool tip takes the second part even though this entry has a third.
    EXPECT_EQ(bar.ButtonToolTip(32780), QStringLiteral("Connect"));
    EXPECT_EQ(bar.ButtonWidget(1)->text(), QStringLiteral("Close"));
    QSignalSpy clicked(&bar, &MCCustToolBar::commandTriggered);
    bar.ButtonWidget(0)->click();
    // Stops here on a wrong count, because the next line reads the first signal.
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 32780);
}

} // namespace
