/*
 * Plays the user for each modal dialog. The constructor queues the answers and installs a handler
 * that leads to answer(), which first copies the widgets' texts, then takes the front entry, types
 * and accepts if asked, and last appends the record to m_shown. The handler captures this object,
 * so several of them alive at once must end in reverse order of creation.
 */
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs(std::initializer_list<int> answers)
{
    for (const int answer : answers)
        m_answers.push_back(Scripted{answer, false, {}});
    m_previous = platform::setModalDialogHandler([this](QDialog& dialog) { return answer(dialog); });
}

ScriptedDialogs::~ScriptedDialogs()
{
    platform::setModalDialogHandler(std::move(m_previous));
}

void ScriptedDialogs::push(int answer)
{
    m_answers.push_back(Scripted{answer, false, {}});
}

void ScriptedDialogs::push(int answer, QMap<QString, QString> typed)
{
    // The flag is set even for an empty map, so push(QDialog::Accepted, {}) types nothing but
    // still runs the dialog's accept(), which push(QDialog::Accepted) skips.
    m_answers.push_back(Scripted{answer, true, std::move(typed)});
}

int ScriptedDialogs::answer(QDialog& dialog)
{
    Shown record;
    record.name = dialog.objectName();
    record.caption = dialog.windowTitle();
    // The search reaches nested children; when two share a name, the later one's text replaces the
    // earlier.
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        const QString name = child->objectName();
        if (name.isEmpty())
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(child))
            record.fields.insert(name, edit->text());
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(child))
            record.fields.insert(name, plain->toPlainText());
        else if (auto* text = qobject_cast<QTextEdit*>(child))
            record.fields.insert(name, text->toPlainText());
        else if (auto* label = qobject_cast<QLabel*>(child))
            record.fields.insert(name, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(child); button && !button->isHidden())
            record.fields.insert(name, button->text());
    }
    record.scripted = !m_answers.empty();
    if (!record.scripted) {
        record.answer = int(QDialog::Rejected);
        m_shown.push_back(record);
        return record.answer;
    }
    Scripted scripted = std::move(m_answers.front());
    // The entry leaves the queue before accept() runs, so a dialog opened from there takes the
    // next answer and is recorded ahead of this one.
    m_answers.pop_front();
    record.answer = scripted.answer;
    if (scripted.types) {
        for (auto it = scripted.typed.cbegin(); it != scripted.typed.cend(); ++it) {
            auto* edit = dialog.findChild<QLineEdit*>(it.key());
            if (edit)
                edit->setText(it.value());
            else
                ADD_FAILURE() << "no line edit named " << it.key().toStdString() << " in dialog "
                              << record.name.toStdString();
        }
        // A Rejected answer is returned as it stands after the typing, without calling reject().
        if (scripted.answer == int(QDialog::Accepted)) {
            // As QDialog::exec does, so a refused OK reads as Rejected.
            dialog.setResult(QDialog::Rejected);
            dialog.accept();
            record.answer = dialog.result();
        }
    }
    m_shown.push_back(record);
    return record.answer;
}

} // namespace testsupport
