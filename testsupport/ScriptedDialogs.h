#pragma once
// Scripted answers for modal dialogs (platform::runModalDialog), for as long as the object lives.
//
// Each dialog run is recorded with its object name, its caption and the texts of its named line
// edits, text edits, labels and buttons as the user would have seen them, and answered from a
// queue of results (QDialog::Accepted or QDialog::Rejected); with the queue empty the dialog is
// rejected, as closing it would, and the run is recorded as not scripted. The destructor puts the
// previous handler back.
//
// A run can also type into the dialog: push(answer, typed) sets the text of each named line edit
// first; an Accepted answer then goes through the dialog's own accept(), so its OK check runs and
// the run returns the dialog's result (Rejected when accept() refused to close).
//
//     testsupport::ScriptedDialogs dialogs{QDialog::Accepted};
//     runTheCode();
//     ASSERT_EQ(dialogs.shown().size(), 1u);
//     EXPECT_EQ(dialogs.shown()[0].fields.value("1741"), "...");

#include "platform/ModalDialog.h"

#include <QMap>
#include <QString>
#include <deque>
#include <initializer_list>
#include <vector>

namespace testsupport {

class ScriptedDialogs
{
public:
    struct Shown
    {
        QString name;    // the dialog's object name
        QString caption; // its window title
        // Object name -> text of each named edit, label or button; buttons that are hidden are
        // left out.
        QMap<QString, QString> fields;
        int answer = 0;
        bool scripted = true;
    };

    explicit ScriptedDialogs(std::initializer_list<int> answers = {});
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void push(int answer);
    // Object name -> text typed into that QLineEdit before the answer is given.
    void push(int answer, QMap<QString, QString> typed);
    const std::vector<Shown>& shown() const { return m_shown; }

private:
    struct Scripted
    {
        int answer = 0;
        bool types = false;
        QMap<QString, QString> typed;
    };

    int answer(QDialog& dialog);

    std::deque<Scripted> m_answers;
    std::vector<Shown> m_shown;
    platform::ModalDialogHandler m_previous;
};

} // namespace testsupport
