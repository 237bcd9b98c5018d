/*
 * Checks the login dialog without a user by replacing the handler that runs modal dialogs.
 * ScriptedDialogs types given texts and answers with a given button, for tests of what the dialog
 * returns; InspectedRun looks at the prepared controls and rejects, for tests of focus, visibility
 * and echo. Either must exist before DoModal is called. Controls are found by object names made
 * from their ids, so the tests depend on those ids and not on the layout.
 */
#include "termora/dialogs/CSSHLoginDialog.h"

#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "common/ControlId.h"
#include "termora/dialogs/DialogStrings.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using LoginIds = CSSHLoginDialog::Control;

namespace {

class CSSHLoginDialogTest : public ::testing::Test
{
protected:
    // Captions and default labels come from this table, so it is installed before a test makes its
    // dialog.
    void SetUp() override { platform::StringTable::install(kDialogStrings, kDialogStringCount); }
};

// Looks at the prepared dialog through a handler of its own and rejects it.
class InspectedRun
{
public:
    // Swaps the program-wide handler for the lifetime of this object. The callback is copied into
    // the handler, but what it captures by reference must outlive the run, so tests declare those
    // variables first.
    explicit InspectedRun(std::function<void(QDialog&)> inspect)
    {
        m_previous = platform::setModalDialogHandler([inspect](QDialog& dialog) {
            // Runs inside DoModal, after the dialog has set its labels, visibility and focus,
            // which is why tests read these here and not before the call.
            inspect(dialog);
            return int(QDialog::Rejected);
        });
    }
    // Puts the earlier handler back, so later tests are not answered by this one. Nested objects
    // must end in reverse order.
    ~InspectedRun() { platform::setModalDialogHandler(std::move(m_previous)); }
    // A copy would restore the handler a second time, from its own saved value.
    InspectedRun(const InspectedRun&) = delete;
    InspectedRun& operator=(const InspectedRun&) = delete;

private:
    platform::ModalDialogHandler m_previous;
};

TEST_F(CSSHLoginDialogTest, ShowsCaptionDefaultLabelsAndPresetValues)
{
    testsupport::ScriptedDialogs dialogs;
    // Types into the second box alone; the first keeps its preset.
    dialogs.push(QDialog::Accepted, {{ControlName(LoginIds::SecondBox), u"pw"_s}});
    CSSHLoginDialog dialog;
    dialog.SetFirstValue(u"alice"_s);
    dialog.SetSecondValue(u"old"_s);

    EXPECT_TRUE(dialog.DoModal());

    ASSERT_EQ(dialogs.shown().size(), 1u);
    const auto& shown = dialogs.shown()[0];
    EXPECT_EQ(shown.name, ControlName(LoginIds::Dialog));
    EXPECT_EQ(shown.caption, u"SSH Login - Termora"_s);
    EXPECT_EQ(shown.fields.value(ControlName(LoginIds::FirstLabel)), u"Login username:"_s);
    EXPECT_EQ(shown.fields.value(ControlName(LoginIds::SecondLabel)), u"Password:"_s);
    // As the user saw them, before typing.
    EXPECT_EQ(shown.fields.value(ControlName(LoginIds::FirstBox)), u"alice"_s);
    EXPECT_EQ(shown.fields.value(ControlName(LoginIds::SecondBox)), u"old"_s);
    // The typed text replaces the preset "old", which the record of the shown fields above still
    // holds.
    EXPECT_EQ(dialog.SecondValue(), u"pw"_s);
}

// One run of the dialog: a preset user name, the texts typed by control name, the answer given,
// and what the dialog must return. A control missing from typed keeps what it showed.
struct TwoFieldCase
{
    // Also becomes the test's name, so it must be unique among the cases and made of letters and
    // digits.
    const char* label;
    QString presetUser;
    QMap<QString, QString> typed;
    int answer;
    bool expectedOk;
    QString expectedUser;
    QString expectedPassword;
};

// GoogleTest finds this by argument type and prints the label instead of the bytes of the struct.
void PrintTo(const TwoFieldCase& c, std::ostream* os)
{
    *os << c.label;
}

class CSSHLoginDialogTwoFieldTest : public CSSHLoginDialogTest,
                                    public ::testing::WithParamInterface<TwoFieldCase>
{
};

TEST_P(CSSHLoginDialogTwoFieldTest, ReturnsWhatWasTyped)
{
    const TwoFieldCase& c = GetParam();
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(c.answer, c.typed);
    testsupport::ScriptedMessageBoxes boxes;
    CSSHLoginDialog dialog;
    dialog.SetFirstValue(c.presetUser);

    EXPECT_EQ(dialog.DoModal(), c.expectedOk);
    EXPECT_EQ(dialog.FirstValue(), c.expectedUser);
    EXPECT_EQ(dialog.SecondValue(), c.expectedPassword);
    // Even the empty password is accepted without a message; it is the first box that may not be
    // empty.
    EXPECT_TRUE(boxes.requests().empty());
}

// In CancelKeepsPresetValues both boxes are typed into, but the answer is Rejected, so the values
// stay "bob" and empty: the boxes are read back on OK alone. In PresetUserTypedPassword the
// untouched first box returns its preset.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSSHLoginDialogTwoFieldTest,
    ::testing::Values(
        TwoFieldCase{"UserAndPassword",
                     {},
                     {{ControlName(LoginIds::FirstBox), u"alice"_s},
                      {ControlName(LoginIds::SecondBox), u"s3cret"_s}},
                     QDialog::Accepted,
                     true,
                     u"alice"_s,
                     u"s3cret"_s},
        TwoFieldCase{"PresetUserTypedPassword",
                     u"bob"_s,
                     {{ControlName(LoginIds::SecondBox), u"pw"_s}},
                     QDialog::Accepted,
                     true,
                     u"bob"_s,
                     u"pw"_s},
        TwoFieldCase{"EmptyPasswordAccepted", u"bob"_s, {}, QDialog::Accepted, true, u"bob"_s, {}},
        TwoFieldCase{"CancelKeepsPresetValues",
                     u"bob"_s,
                     {{ControlName(LoginIds::FirstBox), u"mallory"_s},
                      {ControlName(LoginIds::SecondBox), u"x"_s}},
                     QDialog::Rejected,
                     false,
                     u"bob"_s,
                     {}}),
    [](const auto& info) { return std::string(info.param.label); });

struct FocusCase
{
    const char* label;
    bool singleField;
    QString presetUser;
    QString presetPassword;
    // A control id, turned into an object name for the comparison.
    int focused;
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.label;
}

class CSSHLoginDialogFocusTest : public CSSHLoginDialogTest,
                                 public ::testing::WithParamInterface<FocusCase>
{
};

TEST_P(CSSHLoginDialogFocusTest, StartsInTheBoxLeftToFill)
{
    const FocusCase& c = GetParam();
    QString focused;
    InspectedRun run([&focused](QDialog& dialog) {
        // For a window, focusWidget() names the child that will get the focus on activation, so
        // this works offscreen. With none the name stays empty and the comparison fails instead of
        // crashing.
        focused = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    });
    CSSHLoginDialog dialog;
    dialog.SetSingleField(c.singleField);
    dialog.SetFirstValue(c.presetUser);
    dialog.SetSecondValue(c.presetPassword);

    dialog.DoModal();

    EXPECT_EQ(focused, ControlName(c.focused));
}

// The focus goes to the second box only when the first is filled and the second is shown and
// empty. "alice" with no password gives SecondBox; with "pw" as well it returns to FirstBox. A
// single field has no second box to go to, so "yes" leaves it in FirstBox.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSSHLoginDialogFocusTest,
    ::testing::Values(FocusCase{"Empty", false, {}, {}, LoginIds::FirstBox},
                      FocusCase{"UserGiven", false, u"alice"_s, {}, LoginIds::SecondBox},
                      FocusCase{"BothGiven", false, u"alice"_s, u"pw"_s, LoginIds::FirstBox},
                      FocusCase{"SingleFieldAnswerGiven", true, u"yes"_s, {}, LoginIds::FirstBox}),
    [](const auto& info) { return std::string(info.param.label); });

// The two switches of the dialog and the look they must give: whether the second label and box are
// shown, and how the first box echoes typing.
struct ModeCase
{
    const char* label;
    bool singleField;
    bool hiddenEcho;
    bool secondShown;
    QLineEdit::EchoMode firstEcho;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.label;
}

class CSSHLoginDialogModeTest : public CSSHLoginDialogTest,
                                public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(CSSHLoginDialogModeTest, ShowsTheFieldsOfTheMode)
{
    const ModeCase& c = GetParam();
    bool secondLabelHidden = false;
    bool secondBoxHidden = false;
    // NoEcho is expected by no case, so if the inspection never ran the echo checks would fail.
    QLineEdit::EchoMode firstEcho = QLineEdit::NoEcho;
    QLineEdit::EchoMode secondEcho = QLineEdit::NoEcho;
    InspectedRun run([&](QDialog& dialog) {
        // isHidden() reports an explicit hide, whereas isVisible() would also be false for a
        // control whose dialog is not on screen.
        secondLabelHidden =
            dialog.findChild<QLabel*>(ControlName(LoginIds::SecondLabel))->isHidden();
        secondBoxHidden =
            dialog.findChild<QLineEdit*>(ControlName(LoginIds::SecondBox))->isHidden();
        firstEcho = dialog.findChild<QLineEdit*>(ControlName(LoginIds::FirstBox))->echoMode();
        secondEcho = dialog.findChild<QLineEdit*>(ControlName(LoginIds::SecondBox))->echoMode();
    });
    CSSHLoginDialog dialog;
    dialog.SetSingleField(c.singleField);
    dialog.SetHiddenEcho(c.hiddenEcho);

    dialog.DoModal();

    EXPECT_EQ(secondLabelHidden, !c.secondShown);
    EXPECT_EQ(secondBoxHidden, !c.secondShown);
    EXPECT_EQ(firstEcho, c.firstEcho);
    // The second box masks its text in every mode, including those that hide it.
    EXPECT_EQ(secondEcho, QLineEdit::Password);
}

// Hidden echo counts only with a single field: false/true still gives Normal, since in the
// two-field form the first box holds a user name; true/true gives Password, as the answer itself
// may be a secret.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSSHLoginDialogModeTest,
    ::testing::Values(ModeCase{"TwoFields", false, false, true, QLineEdit::Normal},
                      ModeCase{"TwoFieldsIgnoreHiddenEcho", false, true, true, QLineEdit::Normal},
                      ModeCase{"SingleField", true, false, false, QLineEdit::Normal},
                      ModeCase{"SingleFieldHiddenEcho", true, true, false, QLineEdit::Password}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CSSHLoginDialogTest, SingleFieldPromptReturnsTheAnswer)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{ControlName(LoginIds::FirstBox), u"123456"_s}});
    CSSHLoginDialog dialog;
    // The label is set before the mode here; the prompt must survive the switch to a single field.
    dialog.SetFirstLabel(u"Verification code:"_s);
    dialog.SetSingleField(true);
    dialog.SetHiddenEcho(true);

    EXPECT_TRUE(dialog.DoModal());

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].fields.value(ControlName(LoginIds::FirstLabel)),
              u"Verification code:"_s);
    EXPECT_EQ(dialog.FirstValue(), u"123456"_s);
}

TEST_F(CSSHLoginDialogTest, EmptyFirstValueIsRefusedAndTheDialogStaysOpen)
{
    testsupport::ScriptedDialogs dialogs;
    // The first box is named with an empty text, which clears the preset; leaving it out would
    // have kept "preset" and passed the check.
    dialogs.push(QDialog::Accepted, {{ControlName(LoginIds::FirstBox), QString()},
                                     {ControlName(LoginIds::SecondBox), u"pw"_s}});
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    CSSHLoginDialog dialog;
    dialog.SetFirstLabel(u"Account:"_s);
    dialog.SetFirstValue(u"preset"_s);

    // The script answers OK, but the dialog refuses it, so DoModal must not report success.
    EXPECT_FALSE(dialog.DoModal());

    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"Please enter a value for 'Account:'"_s);
    // The mask keeps the button bits and drops the rest, so the check does not depend on the icon.
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, unsigned(platform::MB_OK));
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    // Stops here on null, as the next line dereferences it. The focus belongs on the box that has
    // to be filled.
    ASSERT_NE(dialog.focusWidget(), nullptr);
    EXPECT_EQ(dialog.focusWidget()->objectName(), ControlName(LoginIds::FirstBox));
}

// The destructor wipes only what the dialog alone holds: values the caller took stay intact.
TEST_F(CSSHLoginDialogTest, ValuesTakenByTheCallerOutliveTheDialog)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{ControlName(LoginIds::FirstBox), u"alice"_s},
                                     {ControlName(LoginIds::SecondBox), u"s3cret"_s}});
    QString user;
    QString password;
    {
        // The inner block destroys the dialog before the values are compared. QString copies share
        // one buffer until one is changed, so wiping that buffer in place would also spoil the
        // caller's strings.
        CSSHLoginDialog dialog;
        ASSERT_TRUE(dialog.DoModal());
        user = dialog.FirstValue();
        password = dialog.SecondValue();
    }
    EXPECT_EQ(user, u"alice"_s);
    EXPECT_EQ(password, u"s3cret"_s);
}

} // namespace

namespace {

// The server's prompt is its own text: markup in it is shown as it stands, never as rich text.
TEST_F(CSSHLoginDialogTest, TheServersPromptIsShownAsPlainText)
{
    const QString prompt = u"Verification code <b>for</b> <a href=\"x\">admin</a>:"_s;
    QString shown;
    // Starts at the value that lets Qt guess rich text from tags, so a label never inspected
    // cannot pass as PlainText.
    Qt::TextFormat format = Qt::AutoText;
    InspectedRun run([&](QDialog& dialog) {
        const auto* label = dialog.findChild<QLabel*>(ControlName(LoginIds::FirstLabel));
        // A failed ASSERT leaves the lambda alone; shown then stays empty and the comparison after
        // DoModal fails as well.
        ASSERT_NE(label, nullptr);
        shown = label->text();
        format = label->textFormat();
    });
    CSSHLoginDialog dialog;
    dialog.SetSingleField(true);
    dialog.SetFirstLabel(prompt);
    dialog.DoModal();
    // Both checks are needed: text() returns the tags even from a label that would render them,
    // and the format decides how they are drawn.
    EXPECT_EQ(shown, prompt);
    EXPECT_EQ(format, Qt::PlainText);
}

} // namespace
