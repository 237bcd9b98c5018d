// The walk that compares Tab with the drawn order, on small dialogs: a group of radio buttons is
// one stop wherever Tab enters it, and a control that Tab reaches out of place, or not at all, is
// told.
#include "testsupport/DrawnTabOrder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Adds a control of the given type to the dialog's column, named for the fault message.
template <typename Control>
Control* add(QDialog& dialog, const char* name, int at = -1)
{
    auto* control = new Control(&dialog);
    control->setObjectName(QString::fromLatin1(name));
    static_cast<QVBoxLayout*>(dialog.layout())->insertWidget(at, control);
    return control;
}

TEST(DrawnTabOrderTest, TellsWhereTabLeavesTheDrawnOrder)
{
    const struct
    {
        const char* dialog;
        std::function<void(QDialog&)> build;
        bool fault;
    } rows[] = {
        {"radio buttons with the second checked, made as drawn",
         [](QDialog& dialog) {
             add<QLineEdit>(dialog, "name");
             for (const char* name : {"small", "medium", "large"})
                 add<QRadioButton>(dialog, name)->setChecked(name[0] == 'm');
             add<QLineEdit>(dialog, "note");
         },
         false},
        {"a button group of radio buttons, made as drawn",
         [](QDialog& dialog) {
             auto* group = new QButtonGroup(&dialog);
             for (const char* name : {"ascii", "binary"})
                 group->addButton(add<QRadioButton>(dialog, name));
             add<QLineEdit>(dialog, "note");
         },
         false},
        {"radio buttons made after the field drawn below them",
         [](QDialog& dialog) {
             add<QLineEdit>(dialog, "name");
             add<QLineEdit>(dialog, "note");
             add<QRadioButton>(dialog, "small", 1);
             add<QRadioButton>(dialog, "large", 2);
         },
         true},
        // Tab stops once in any button group, so all but the first box are out of its reach.
        {"check boxes in a button group that is not exclusive",
         [](QDialog& dialog) {
             auto* group = new QButtonGroup(&dialog);
             group->setExclusive(false);
             for (const char* name : {"bold", "italic"})
                 group->addButton(add<QCheckBox>(dialog, name));
         },
         true},
    };
    for (const auto& row : rows) {
        QDialog dialog;
        new QVBoxLayout(&dialog);
        row.build(dialog);
        EXPECT_EQ(!DrawnTabOrder::Faults(dialog).isEmpty(), row.fault)
            << row.dialog << ": " << DrawnTabOrder::Faults(dialog).toStdString();
    }
}

} // namespace
