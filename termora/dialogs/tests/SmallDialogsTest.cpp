// The response time, key list, check list and custom command dialogs, offscreen.
#include "termora/dialogs/CCheckListDialog.h"
#include "termora/dialogs/CDialogCustomCommands.h"
#include "termora/dialogs/CKeyListDialog.h"
#include "termora/dialogs/CTermoraResponseTimeDialog.h"
#include "termora/dialogs/DialogStrings.h"
#include "termora/dialogs/ResponseTimeSource.h"

#include "common/DialogButtons.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/StoreStrings.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <array>
#include <map>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using CheckListIds = CCheckListDialog::Control;
using CustomCommandIds = CDialogCustomCommands::Control;

namespace {

// Dialog captions and messages come from string tables, so both tables are installed before a test
// builds a dialog. The fixture also owns the clean-up of the modal dialog handler the tests set.
class DialogStringsInstalled : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        platform::StringTable::install(kDialogStrings, kDialogStringCount);
    }
    // The handlers are lambdas that capture locals of the test body by reference. Those locals are
    // gone once the body ends, so a handler left in place would let a dialog of a later test write
    // through dangling references.
    void TearDown() override { platform::setModalDialogHandler(nullptr); }
};

// Sessions with fixed bucket counts, formatted as the session formats its times.
class FakeResponseTimes : public ResponseTimeSource
{
public:
    struct Session
    {
        QString name;
        // Responses counted per band of time. The tests put 0.4 s in bucket 0, 3.5 s in 3, 4.2 s
        // in 4 and 12 s in 10, which is the last.
        std::array<std::uint32_t, 11> buckets{};
        std::uint32_t totalMs = 0;
        std::uint32_t highestMs = 0;
    };
    // Keyed by session number. The map keeps its keys ascending, and OpenSessionNumbers hands them
    // out in that order whatever the order of insertion.
    std::map<int, Session> sessions;
    // The numbers passed to Reset, in call order and with repeats, so a test sees which sessions
    // were reset and when.
    std::vector<int> resets;

    std::vector<int> OpenSessionNumbers() const override
    {
        std::vector<int> numbers;
        for (const auto& entry : sessions)
            numbers.push_back(entry.first);
        return numbers;
    }
    QString SessionName(int number) const override { return sessions.at(number).name; }
    // Sums the half-open range from first up to but not including end. An end beyond the last
    // bucket is cut to 11. For Busy, first 3 and end 5 give 1 + 1 = 2.
    std::uint32_t Count(int number, int first, int end) const override
    {
        std::uint32_t sum = 0;
        for (int b = first; b < std::min(end, 11); ++b)
            sum += sessions.at(number).buckets[b];
        return sum;
    }
    QString Formatted(int number, int which) const override
    {
        const Session& s = sessions.at(number);
        std::uint32_t count = Count(number, 0, 11);
        // Zero asks for the average, another value for the highest time. The divisor is at least
        // 1, so a session without responses gives 0 instead of dividing by zero. Busy: 20100 ms /
        // 4 = 5025 ms.
        const std::uint32_t ms = which == 0 ? s.totalMs / std::max(1u, count) : s.highestMs;
        // Minutes, seconds and tenths, each cut off and not rounded: 5025 ms gives 0 minutes, 5
        // seconds and 50 % 10 = 0 tenths, so 00:05.0.
        return QString::asprintf("%.2d:%.2d.%.1d", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
    }
    void Reset(int number) override
    {
        resets.push_back(number);
        sessions.at(number).buckets = {};
    }
};

// Gathers a row into one list, so that a test compares all its columns in a single expectation.
// The row must exist, as the item is used unchecked.
QStringList rowTexts(const QTreeWidget& list, int row)
{
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column)
        texts.append(list.topLevelItem(row)->text(column));
    return texts;
}

TEST_F(DialogStringsInstalled, ResponseTimesShowTheirBandsInSessionOrder)
{
    FakeResponseTimes source;
    // 0.4 s, 3.5 s, 4.2 s and 12 s.
    FakeResponseTimes::Session busy{u"Busy"_s, {}, 400 + 3500 + 4200 + 12000, 12000};
    busy.buckets[0] = 1;
    busy.buckets[3] = 1;
    busy.buckets[4] = 1;
    busy.buckets[10] = 1;
    source.sessions[5] = busy;
    source.sessions[2] = {u"Idle"_s, {}, 0, 0};
    // Sorted as text, "12 - Twelve" would come before "2 - Idle". Expecting it last shows that the
    // rows follow the numbers.
    source.sessions[12] = {u"Twelve"_s, {}, 0, 0};
    source.sessions[12].buckets[1] = 3;

    CTermoraResponseTimeDialog dialog(source);
    std::vector<QStringList> rows;
    // The handler runs in place of the modal loop, so the rows are read while DoModal is under
    // way, and its return value ends the dialog.
    platform::setModalDialogHandler([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"Response Time Frequency Distribution - Termora"_s);
        for (int row = 0; row < dialog.List()->topLevelItemCount(); ++row)
            rows.push_back(rowTexts(*dialog.List(), row));
        return int(QDialog::Accepted);
    });
    dialog.DoModal();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (QStringList{u"2 - Idle"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s,
                                    u"0"_s, u"00:00.0"_s, u"00:00.0"_s}));
    // After the label come seven band counts, then the average and the highest time. The 2 in the
    // fourth band joins buckets 3 and 4, the answers of 3.5 s and 4.2 s.
    EXPECT_EQ(rows[1], (QStringList{u"5 - Busy"_s, u"1"_s, u"0"_s, u"0"_s, u"2"_s, u"0"_s, u"0"_s,
                                    u"1"_s, u"00:05.0"_s, u"00:12.0"_s}));
    EXPECT_EQ(rows[2][0], u"12 - Twelve"_s);

    // Reset Selected on the row of session 12 resets session 12 only.
    dialog.List()->topLevelItem(2)->setSelected(true);
    dialog.ResetSelected();
    EXPECT_EQ(source.resets, std::vector<int>{12});
    EXPECT_EQ(dialog.List()->topLevelItem(2)->text(2), u"0"_s);
    dialog.ResetAll();
    // The first 12 is left from ResetSelected. ResetAll then adds 2, 5 and 12, going through the
    // sessions in row order.
    EXPECT_EQ(source.resets, (std::vector<int>{12, 2, 5, 12}));
}

TEST_F(DialogStringsInstalled, KeyListSortsByKeyNameThenModifiersAndPrintsALeader)
{
    // Key names compared first, then the modifier words before them.
    const char* keys[] = {"Shift+F1\tA", "F1\tB", "Ctrl+F1\tC", "Alt+Enter\tD"};
    QStringList lines;
    for (const char* line : keys)
        lines.append(QString::fromLatin1(line));
    // Enter comes before F1, and the three F1 lines are ordered by what precedes the key name:
    // nothing, Ctrl, Shift. Comparing whole lines would put Ctrl+F1 ahead of F1.
    std::sort(lines.begin(), lines.end(),
              [](const QString& a, const QString& b) { return CKeyListDialog::LessThan(a, b, 0); });
    EXPECT_EQ(lines, (QStringList{u"Alt+Enter\tD"_s, u"F1\tB"_s, u"Ctrl+F1\tC"_s,
                                  u"Shift+F1\tA"_s}));
    // Column 1 compares what follows the tab: apple precedes banana although key Z follows key A.
    EXPECT_TRUE(CKeyListDialog::LessThan(u"Z\tapple"_s, u"A\tbanana"_s, 1));

    // Key names of 2, 39 and 45 characters: one with room for a leader, one that just fits before
    // column 41 and one that runs past it.
    const QString text = CKeyListDialog::PrintText(
        {{u"F1"_s, u"PF1"_s}, {QString(39, u'k'), u"Long"_s}, {QString(45, u'x'), u"Longer"_s}});
    const QStringList printed = text.split(u"\r\n"_s);
    // The 17 characters of the title and 23 blanks put Function at column 41. The bare carriage
    // return is no line break for the split above, so the 17 underscores that underline the title
    // belong to the same printed line.
    EXPECT_TRUE(printed[0].startsWith(u"PC Key Assignment"_s + QString(23, u' ') + u"Function\r"_s
                                      + QString(17, u'_')));
    // The leader alternates so that the character before column 41 is a blank.
    EXPECT_EQ(printed[2], u"F1 "_s + u" ."_s.repeated(18) + u" PF1"_s);
    // 39 characters and one blank fill the 40 columns, which leaves no room for a leader.
    EXPECT_EQ(printed[3], QString(39, u'k') + u" Long"_s);
    // A name too long for its column is not cut: one blank still parts it from the function, which
    // starts further right.
    EXPECT_EQ(printed[4], QString(45, u'x') + u" Longer"_s);
}

// A store loaded in a sandbox, with the keyboard maps it ships.
struct StoreWithMaps
{
    // The order of these members matters: the store's path is taken from the sandbox, which
    // therefore has to be built first and destroyed last.
    ConfigSandbox sandbox;
    platform::AppBase app;
    CTermoraPersistentData store{sandbox.root() + u"/data/"_s};
    StoreWithMaps()
    {
        QDir().mkpath(sandbox.root() + u"/data"_s);
        store.Load();
    }
};

TEST_F(DialogStringsInstalled, KeyListHeadersMarkTheSortAndPrintingFailureIsTold)
{
    StoreWithMaps loaded;
    const auto map = loaded.store.KeyboardMaps().begin()->second;
    CKeyListDialog dialog(*map);
    QTreeWidgetItem* header = dialog.List()->headerItem();
    EXPECT_EQ(header->text(0), u"[v] PC Key Assignment"_s);
    dialog.OnHeaderClicked(1);
    EXPECT_EQ(header->text(0), u"PC Key Assignment"_s);
    EXPECT_EQ(header->text(1), u"[v] Function"_s);
    // The top text in ascending order has to be the bottom one after the second click reverses the
    // sort. Texts are compared, not items, so equal functions do no harm.
    const QString firstAscending = dialog.List()->topLevelItem(0)->text(1);
    dialog.OnHeaderClicked(1);
    EXPECT_EQ(header->text(1), u"[^] Function"_s);
    const int last = dialog.List()->topLevelItemCount() - 1;
    EXPECT_EQ(dialog.List()->topLevelItem(last)->text(1), firstAscending);

    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    // A printer that returns false plays the failed print. accept() is the way the Print button
    // takes, and the failure is expected to raise exactly one message box.
    dialog.SetPrinter([](const QString&, const QByteArray&) { return false; });
    dialog.accept();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"Failed to print list"_s);
    QString header2;
    dialog.SetPrinter([&](const QString& h, const QByteArray&) {
        header2 = h;
        return true;
    });
    // Accepting once more reaches the new printer, so a failed print does not keep the list from
    // being printed later. The heading carries the name of the map.
    dialog.accept();
    EXPECT_EQ(header2, u"Termora "_s + map->GetName() + u" Keyboard Map"_s);
}

TEST_F(DialogStringsInstalled, KeyListClosesOnEnterRatherThanPrinting)
{
    StoreWithMaps loaded;
    CKeyListDialog dialog(*loaded.store.KeyboardMaps().begin()->second);
    auto* print = DialogButtons::Ok(dialog);
    auto* close = DialogButtons::Cancel(dialog);
    ASSERT_TRUE(print && close);
    EXPECT_EQ(print->text(), u"&Print..."_s);
    // Enter presses the default button of a dialog, so the default has to sit on Close and not on
    // Print.
    EXPECT_FALSE(print->isDefault());
    EXPECT_EQ(close->text(), u"&Close"_s);
    EXPECT_TRUE(close->isDefault());
}

TEST_F(DialogStringsInstalled, CheckListShowsItsItemsAndReturnsTicksOrBack)
{
    struct Case
    {
        const char* what;
        QString press; // "1" OK, Back, "2" Cancel
        bool result;
        bool back;
        bool firstTick;
    };
    const Case cases[] = {
        {"OK takes the ticks", u"1"_s, true, false, false},
        {"Back keeps the caller's ticks", ControlName(CheckListIds::Back), true, true, true},
        {"Cancel", u"2"_s, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCheckListDialog dialog;
        dialog.AddItem(0, u"one"_s, true);
        dialog.AddItem(1, u"two"_s, false);
        dialog.AddItem(2, u"three"_s, true);
        dialog.SetBack(true);
        int shown = 0;
        platform::setModalDialogHandler([&](QDialog& d) {
            // The check boxes have consecutive ids from FirstBox on. isHidden tells whether a box
            // itself was hidden, even if the dialog never appears on screen, where isVisible would
            // be false for them all.
            for (int i = 0; i < 15; ++i)
                shown +=
                    d.findChild<QCheckBox*>(ControlName(CheckListIds::FirstBox + i))->isHidden()
                        ? 0
                        : 1;
            EXPECT_FALSE(d.findChild<QPushButton*>(ControlName(CheckListIds::Back))->isHidden());
            // Item 0 starts ticked and is unticked here, so after OK a false answer can only come
            // from the box and not from AddItem.
            d.findChild<QCheckBox*>(ControlName(CheckListIds::FirstBox))->setChecked(false);
            d.findChild<QPushButton*>(c.press)->click();
            return d.result();
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(shown, 3);
        EXPECT_EQ(dialog.Back(), c.back);
        if (c.result && !c.back) {
            EXPECT_EQ(dialog.GetCheck(0), c.firstTick);
            EXPECT_TRUE(dialog.GetCheck(2));
            // Nothing was added under index 3, and asking for it answers false.
            EXPECT_FALSE(dialog.GetCheck(3));
        }
    }
}

TEST_F(DialogStringsInstalled, CustomCommandReadsAndWritesItsThreeKinds)
{
    ConfigSandbox sandbox;
    platform::AppBase app;
    const QString folder = sandbox.root() + u"/data/"_s;
    QDir().mkpath(folder);
    CTermoraPersistentData store(folder);
    store.Load();
    store.AddMacro(std::make_shared<CTermoraMacro>(u"Logon"_s), false);
    store.AddMacro(std::make_shared<CTermoraMacro>(u"Logoff"_s), false);

    struct Case
    {
        const char* what;
        const char* text;
        bool withScript;
        CDialogCustomCommands::Kind kind;
        const char* result;
        bool scriptEnabled;
    };
    const Case cases[] = {
        {"a macro in mixed case", "MaCrO:Logoff", false, CDialogCustomCommands::Macro,
         "MACRO:Logoff", false},
        {"a script", "script:daily.txt", true, CDialogCustomCommands::Script, "SCRIPT:daily.txt",
         true},
        {"script without a colon stays a command", "scripts/run.sh", false,
         CDialogCustomCommands::Command, "scripts/run.sh", false},
        {"empty: a command", "", false, CDialogCustomCommands::Command, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so a script file left by an earlier case would enable the
        // Script button in a later one.
        QFile::remove(folder + u"daily.txt"_s);
        if (c.withScript) {
            // Opening for writing is enough to create the file, which may stay empty. It is closed
            // at the end of this block, before the dialog is built.
            QFile file(folder + u"daily.txt"_s);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        CDialogCustomCommands dialog(store);
        dialog.SetCommandLine(QString::fromLatin1(c.text));
        // Starts as true, so the cases that expect a disabled button fail if the handler never
        // runs.
        bool scriptEnabled = true;
        QString macroShown;
        // Nothing is edited before accepting, so the command string afterwards shows how the
        // dialog itself read and rewrote the text: the macro prefix comes back in capitals, the
        // name after the colon unchanged.
        platform::setModalDialogHandler([&](QDialog& d) {
            scriptEnabled =
                d.findChild<QRadioButton*>(ControlName(CustomCommandIds::Script))->isEnabled();
            macroShown =
                d.findChild<QComboBox*>(ControlName(CustomCommandIds::MacroList))->currentText();
            d.accept();
            return d.result();
        });
        ASSERT_TRUE(dialog.DoModal());
        EXPECT_EQ(dialog.CurrentKind(), c.kind);
        EXPECT_EQ(dialog.GetCommandString(), QString::fromLatin1(c.result));
        EXPECT_EQ(scriptEnabled, c.scriptEnabled);
        if (c.kind == CDialogCustomCommands::Macro) {
            EXPECT_EQ(macroShown, u"Logoff"_s);
        }
    }
}

} // namespace
