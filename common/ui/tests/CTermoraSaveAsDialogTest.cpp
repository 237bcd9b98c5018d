// The name dialog: OK only with a name, browsing only where the owner allows it, and the owner's
// texts.
#include "common/ui/CTermoraSaveAsDialog.h"
#include "platform/ModalDialog.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using SaveAsIds = CTermoraSaveAsDialog::Control;

// Finds the button by its standard role, so the tests depend neither on its caption nor on an
// object name.
QPushButton* okButton(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// Follows the OK button as the name is typed and cleared, then calls accept directly to reach the
// check behind the disabled button.
TEST(SaveAsDialogTest, OkOnlyWithAName)
{
    CTermoraSaveAsDialog dialog(QStringLiteral("Termora"));
    // Shown first, because a child of a hidden dialog is never visible and the Browse check below
    // would pass whatever the dialog did.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save As - Termora"));
    EXPECT_EQ(dialog.findChild<QLabel*>(ControlName(SaveAsIds::Label))->text(),
              QStringLiteral("Save this item as:"));
    EXPECT_FALSE(dialog.findChild<QPushButton*>(ControlName(SaveAsIds::Browse))->isVisible());
    auto* edit = dialog.findChild<QLineEdit*>(ControlName(SaveAsIds::Edit));
    EXPECT_FALSE(okButton(dialog)->isEnabled());
    edit->setText(QStringLiteral("m"));
    EXPECT_TRUE(okButton(dialog)->isEnabled());
    edit->clear();
    EXPECT_FALSE(okButton(dialog)->isEnabled());

    // Accepted without a name (Enter), it says so and stays open.
    testsupport::ScriptedMessageBoxes boxes;
    dialog.accept();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("Please type a name for the item you want to save."));
    EXPECT_TRUE(dialog.isVisible());
    edit->setText(QStringLiteral("Blue screen"));
    dialog.accept();
    // The second accept has a name, so it closes the dialog with the accepted result.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), QStringLiteral("Blue screen"));
}

// The owner fills in the public fields before show, and the checks after it expect them in the
// title, label, edit and Browse button.
TEST(SaveAsDialogTest, TheOwnerSetsTextsAndBrowsing)
{
    CTermoraSaveAsDialog dialog(QStringLiteral("Spoolex"));
    dialog.label = QStringLiteral("Program:");
    dialog.caption = QStringLiteral("Editor");
    dialog.name = QStringLiteral("/usr/bin/vi");
    dialog.browseExtension = QStringLiteral("cmd");
    dialog.browseAllowed = true;
    QString filter;
    QString suffix;
    // Takes the place of running the file dialog: it notes the filter and suffix, picks a file and
    // answers Accepted. The reference cast throws if another kind of dialog is shown, which fails
    // the test.
    platform::setModalDialogHandler([&](QDialog& shown) {
        auto& files = dynamic_cast<QFileDialog&>(shown);
        filter = files.nameFilters().join(u";;");
        suffix = files.defaultSuffix();
        files.selectFile(QStringLiteral("/tmp/picked.cmd"));
        return int(QDialog::Accepted);
    });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Editor"));
    EXPECT_EQ(dialog.findChild<QLabel*>(ControlName(SaveAsIds::Label))->text(),
              QStringLiteral("Program:"));
    // OK is enabled at once because the owner's name is already in the edit.
    EXPECT_TRUE(okButton(dialog)->isEnabled());
    auto* browse = dialog.findChild<QPushButton*>(ControlName(SaveAsIds::Browse));
    ASSERT_TRUE(browse->isVisible());
    browse->click();
    // The handler refers to this test's local variables, so it is removed before they go away.
    platform::setModalDialogHandler(nullptr);
    // The browse extension "cmd" supplies both the first filter and the default suffix.
    EXPECT_EQ(filter, QStringLiteral("Text files (*.cmd);;All Files (*)"));
    EXPECT_EQ(suffix, QStringLiteral("cmd"));
    // The picked path replaces the name the owner had set.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(ControlName(SaveAsIds::Edit))->text(),
              QStringLiteral("/tmp/picked.cmd"));
}

} // namespace
