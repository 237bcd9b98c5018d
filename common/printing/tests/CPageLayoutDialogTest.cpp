// The page layout dialog: margins typed and shown in the user's measurement system, bad margins
// and page sizes refused with their message and the focus back in the edit, and the members read
// back after OK.
#include "common/printing/CPageLayoutDialog.h"

#include "common/CommonStrings.h"
#include "common/DialogButtons.h"
#include "platform/StringTable.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

using LayoutIds = CPageLayoutDialog::Control;

// The limit counts thousandths of an inch or hundredths of a millimetre, so the same number is
// typed as 2147483.647 in one system and as 21474836.47 in the other.
constexpr std::int32_t kMaxMargin = std::numeric_limits<std::int32_t>::max();

// Typed text becomes an integer with three decimals kept for inches and two for millimetres.
// Further digits are cut off, not rounded: 0.999 millimetres gives 99, and 0.0009 inches gives 0.
TEST(PageLayoutMarginTest, ParsesTypedMargins)
{
    const struct
    {
        const char* text;
        bool usUnits;
        // No value means the text is refused. Empty text and a lone point are not refused but
        // count as 0, which is why an emptied margin gets past OK.
        std::optional<std::int32_t> value;
    } cases[] = {
        {"1.5", true, 1500},
        {".3333", true, 333},
        {"0.250", true, 250},
        {"2", true, 2000},
        {"", true, 0},
        {".", true, 0},
        {"0.0009", true, 0},
        {"10", false, 1000},
        {"2.5", false, 250},
        {"5.", false, 500},
        {"0.999", false, 99},
        {"2147483.647", true, kMaxMargin},
        {"21474836.47", false, kMaxMargin},
        {"0002147483.6479", true, kMaxMargin},
        // Beyond the 32-bit range: refused, not wrapped around to a negative margin.
        {"2147483.648", true, std::nullopt},
        {"21474836.48", false, std::nullopt},
        {"99999999999999999999", true, std::nullopt},
        {"1,5", true, std::nullopt},
        {"1.2.3", true, std::nullopt},
        {"-1", false, std::nullopt},
        {"+1", false, std::nullopt},
        {" 1", true, std::nullopt},
        {"1 ", true, std::nullopt},
        {"1e3", true, std::nullopt},
        {"\u0661", false, std::nullopt}, // a digit, but not one of 0-9
    };
    // The text goes through UTF-8 because of the last case: read as Latin-1, the bytes of that
    // digit would become other characters and the case would no longer test a foreign digit.
    for (const auto& each : cases)
        EXPECT_EQ(CPageLayoutDialog::ParseMargin(QString::fromUtf8(each.text), each.usUnits),
                  each.value)
            << '"' << each.text << "\" " << (each.usUnits ? "inches" : "millimetres");
}

TEST(PageLayoutMarginTest, ShowsMarginsWithTheUnitsDecimals)
{
    const struct
    {
        std::int32_t value;
        bool usUnits;
        const char* shown;
    } cases[] = {
        {250, true, "0.250"},
        {250, false, "2.50"},
        {1500, true, "1.500"},
        {1000, false, "10.00"},
        {5, true, "0.005"},
        {5, false, "0.05"},
        {0, true, "0.000"},
        // Negative margins (from a damaged profile) show as none.
        {-250, true, "0.000"},
        {std::numeric_limits<std::int32_t>::min(), false, "0.00"},
        {kMaxMargin, true, "2147483.647"},
    };
    for (const auto& each : cases) {
        // Formatting and parsing have to stay inverse, since the dialog fills its edits with one
        // and reads them with the other. A negative value is the exception: -250 shows as 0.000
        // and comes back as 0.
        const QString shown = CPageLayoutDialog::FormatMargin(each.value, each.usUnits);
        EXPECT_EQ(shown, QString::fromLatin1(each.shown)) << each.value;
        // What is shown reads back as the same margin.
        EXPECT_EQ(CPageLayoutDialog::ParseMargin(shown, each.usUnits), std::max(each.value, 0));
    }
}

// The dialog picks its units from the default locale, so each test that depends on them sets a
// locale first and the fixture puts the former one back.
class CPageLayoutDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::StringTable::install(kCommonStrings, kCommonStringCount); }
    // The default locale belongs to the whole process: left at German, it would switch later tests
    // to millimetres.
    void TearDown() override { QLocale::setDefault(m_locale); }

    // Call this before constructing the dialog; the tests ask UsesUsUnits() right after
    // construction.
    static void useLocale(QLocale::Language language, QLocale::Territory territory)
    {
        QLocale::setDefault(QLocale(language, territory));
    }
    // Looks the edit up by the object name made from its control id. A miss is reported with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    static QLineEdit* edit(const QDialog& dialog, int id)
    {
        auto* found = dialog.findChild<QLineEdit*>(ControlName(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    static QString text(const QDialog& dialog, int id) { return edit(dialog, id)->text(); }
    // Replaces the whole text without moving the focus, so a bad margin stays unnoticed until
    // tabAway or clickOk has it checked.
    static void type(const QDialog& dialog, int id, const QString& typed)
    {
        edit(dialog, id)->setText(typed);
    }
    // click() runs the connected slots before it returns, so the result, the members and the
    // recorded message boxes can be checked on the next line.
    static void clickOk(const QDialog& dialog)
    {
        DialogButtons::Ok(dialog)->click();
    }
    // The focus leaving the edit for another control of the dialog.
    static void tabAway(const QDialog& dialog, int id)
    {
        // The reason decides what happens: a Tab reason has the margin checked, while a change of
        // the active window does not. Sending the event leaves the real focus where it was.
        QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit(dialog, id), &tab);
    }

private:
    // Copied from the default when the fixture is constructed, which is before a test body can
    // change it.
    QLocale m_locale;
};

TEST_F(CPageLayoutDialogTest, InchesAreFilledTypedAndReadBackAfterOk)
{
    useLocale(QLocale::English, QLocale::UnitedStates);
    CPageLayoutDialog dialog;
    ASSERT_TRUE(dialog.UsesUsUnits());
    // Set between construction and show(), so the edit must be filled from the member: 1000 shows
    // as 1.000, while the untouched margins show their initial 250 as 0.250.
    dialog.marginRight = 1000;
    dialog.show();

    EXPECT_EQ(dialog.findChild<QGroupBox*>(ControlName(LayoutIds::Margins))->title(),
              u"Margins (inches)"_s);
    EXPECT_EQ(text(dialog, LayoutIds::Left), u"0.250"_s);
    EXPECT_EQ(text(dialog, LayoutIds::Right), u"1.000"_s);
    EXPECT_EQ(text(dialog, LayoutIds::Top), u"0.250"_s);
    EXPECT_EQ(text(dialog, LayoutIds::Bottom), u"0.250"_s);
    EXPECT_EQ(text(dialog, LayoutIds::Rows), u"66"_s);
    EXPECT_EQ(text(dialog, LayoutIds::Columns), u"80"_s);
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(ControlName(LayoutIds::Portrait))->isChecked());
    EXPECT_TRUE(dialog.findChild<QGroupBox*>(ControlName(LayoutIds::PageSize))->isVisible());

    // Records the message boxes asked for from here on; the empty list after OK proves that no
    // margin and no page size was refused.
    testsupport::ScriptedMessageBoxes boxes;
    type(dialog, LayoutIds::Left, u"1.5"_s);
    // Leaving the edit also rewrites a good margin in its full form: 1.5 is read as 1500 and shown
    // as 1.500.
    tabAway(dialog, LayoutIds::Left);
    EXPECT_EQ(text(dialog, LayoutIds::Left), u"1.500"_s);
    // Neither this edit nor the bottom one is left by tabAway, so OK has to read them itself:
    // .3333 is cut to 333 and the empty text becomes 0.
    type(dialog, LayoutIds::Top, u".3333"_s);
    type(dialog, LayoutIds::Bottom, QString());
    dialog.findChild<QRadioButton*>(ControlName(LayoutIds::Landscape))->setChecked(true);
    // No rows is a page without a fixed length; columns come from the page otherwise.
    type(dialog, LayoutIds::Rows, u"0"_s);
    type(dialog, LayoutIds::Columns, u"132"_s);
    clickOk(dialog);

    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.marginLeft, 1500);
    EXPECT_EQ(dialog.marginRight, 1000);
    EXPECT_EQ(dialog.marginTop, 333);
    EXPECT_EQ(dialog.marginBottom, 0);
    // 0 is not checked here, but 1 stands for landscape in both directions: read back here, and
    // set before show() in the millimetre test.
    EXPECT_EQ(dialog.orientation, 1);
    EXPECT_EQ(dialog.rows, 0);
    EXPECT_EQ(dialog.columns, 132);
}

TEST_F(CPageLayoutDialogTest, MillimetresOutsideTheUnitedStates)
{
    useLocale(QLocale::German, QLocale::Germany);
    CPageLayoutDialog dialog;
    ASSERT_FALSE(dialog.UsesUsUnits());
    dialog.orientation = 1;
    dialog.marginTop = -40; // from a damaged profile
    dialog.show();

    EXPECT_EQ(dialog.findChild<QGroupBox*>(ControlName(LayoutIds::Margins))->title(),
              u"Margins (millimeters)"_s);
    // The margin's number is not converted between systems: the initial 250 is 0.250 inches there
    // and 2.50 millimetres here. The decimal point stays a point although German writes a comma.
    EXPECT_EQ(text(dialog, LayoutIds::Left), u"2.50"_s);
    EXPECT_EQ(text(dialog, LayoutIds::Top), u"0.00"_s);
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(ControlName(LayoutIds::Landscape))->isChecked());

    testsupport::ScriptedMessageBoxes boxes;
    type(dialog, LayoutIds::Right, u"10"_s);
    tabAway(dialog, LayoutIds::Right);
    EXPECT_EQ(text(dialog, LayoutIds::Right), u"10.00"_s);
    // The member already holds the new margin before OK: leaving the edit stores the value as well
    // as reformatting the text.
    EXPECT_EQ(dialog.marginRight, 1000);
    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.marginLeft, 250);
    // The edit showed -40 as 0.00, and OK reads the edit, so the negative margin is replaced by 0.
    EXPECT_EQ(dialog.marginTop, 0);
    EXPECT_EQ(dialog.orientation, 1);
}

TEST_F(CPageLayoutDialogTest, BadMarginIsRefusedWithTheFocusBackInItsEdit)
{
    useLocale(QLocale::English, QLocale::UnitedStates);
    CPageLayoutDialog dialog;
    dialog.show();
    testsupport::ScriptedMessageBoxes boxes;

    // Leaving the edit checks it.
    type(dialog, LayoutIds::Left, u"1.2.3"_s);
    // The focus is moved to another edit first, so that finding it in the left one afterwards
    // shows that the refusal brought it back.
    edit(dialog, LayoutIds::Right)->setFocus(Qt::OtherFocusReason);
    tabAway(dialog, LayoutIds::Left);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"Invalid margin specification."_s);
    EXPECT_EQ(dialog.focusWidget(), edit(dialog, LayoutIds::Left));
    // The refused text is selected as a whole, so the user's next key replaces it.
    EXPECT_EQ(edit(dialog, LayoutIds::Left)->selectedText(), u"1.2.3"_s);

    // The dialog losing the focus to another window checks nothing.
    QFocusEvent toOtherWindow(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // The left edit still holds 1.2.3, yet the count stays at one. A message box takes the focus
    // from the dialog in the same way, and checking then would ask for another box over the same
    // text.
    QCoreApplication::sendEvent(edit(dialog, LayoutIds::Left), &toOtherWindow);
    EXPECT_EQ(boxes.requests().size(), 1u);

    // OK checks left, right, top, bottom and stops at the first bad one.
    type(dialog, LayoutIds::Left, u"1"_s);
    type(dialog, LayoutIds::Top, u"1,5"_s);
    type(dialog, LayoutIds::Bottom, u"x"_s);
    clickOk(dialog);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[1].text, u"Invalid margin specification."_s);
    EXPECT_EQ(dialog.focusWidget(), edit(dialog, LayoutIds::Top));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // A margin beyond the 32-bit range is refused the same way.
    type(dialog, LayoutIds::Top, u"99999999"_s);
    // 99999999 inches would be 99999999000 thousandths, far above the limit of 2147483647.
    clickOk(dialog);
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_EQ(dialog.focusWidget(), edit(dialog, LayoutIds::Top));

    // The same dialog goes on after three refusals: once the two bad edits are corrected, OK
    // accepts without another message.
    type(dialog, LayoutIds::Top, u"2"_s);
    type(dialog, LayoutIds::Bottom, u"3"_s);
    clickOk(dialog);
    EXPECT_EQ(boxes.requests().size(), 3u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.marginLeft, 1000);
    EXPECT_EQ(dialog.marginTop, 2000);
    EXPECT_EQ(dialog.marginBottom, 3000);
}

// Rows may be 0 but columns must be at least 1, and the two have 32767 as their upper limit. Text
// that is no integer, the empty text included, gets a message without a range.
TEST_F(CPageLayoutDialogTest, PageSizeOutOfRangeIsRefused)
{
    useLocale(QLocale::English, QLocale::UnitedStates);
    const struct
    {
        const char* rows;
        const char* columns;
        const char* message;
        int focused;
    } cases[] = {
        {"66", "0", "Please enter an integer between 1 and 32767.", LayoutIds::Columns},
        {"66", "32768", "Please enter an integer between 1 and 32767.", LayoutIds::Columns},
        {"-1", "80", "Please enter an integer between 0 and 32767.", LayoutIds::Rows},
        {"66", "eighty", "Please enter an integer.", LayoutIds::Columns},
        {"", "80", "Please enter an integer.", LayoutIds::Rows},
    };
    for (const auto& each : cases) {
        // A new dialog for each case starts again from 66 rows and 80 columns, which the checks at
        // the end of the loop rely on.
        CPageLayoutDialog dialog;
        dialog.show();
        testsupport::ScriptedMessageBoxes boxes;
        type(dialog, LayoutIds::Rows, QString::fromLatin1(each.rows));
        type(dialog, LayoutIds::Columns, QString::fromLatin1(each.columns));
        clickOk(dialog);
        ASSERT_EQ(boxes.requests().size(), 1u) << each.rows << " " << each.columns;
        EXPECT_EQ(boxes.requests()[0].text, QString::fromLatin1(each.message));
        EXPECT_EQ(dialog.focusWidget(), edit(dialog, each.focused));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // A refused page size must not reach the members: with -1 typed, rows is still 66.
        EXPECT_EQ(dialog.rows, 66);
        EXPECT_EQ(dialog.columns, 80);
    }
}

TEST_F(CPageLayoutDialogTest, PageSizeCanBeHiddenAndHelpAsksForItsTopic)
{
    CPageLayoutDialog dialog;
    dialog.hidePageSize = true;
    dialog.show();
    // This says something only after show(), because the children of a dialog that is not shown
    // are not visible either.
    EXPECT_FALSE(dialog.findChild<QGroupBox*>(ControlName(LayoutIds::PageSize))->isVisible());

    // Starts at a value other than the expected topic, so a signal that never comes fails the
    // test.
    std::uint32_t asked = 0;
    QObject::connect(&dialog, &CPageLayoutDialog::helpRequested,
                     [&](std::uint32_t context) { asked = context; });
    dialog.findChild<QPushButton*>(ControlName(LayoutIds::Help))->click();
    EXPECT_EQ(asked, 915u);
}

} // namespace
