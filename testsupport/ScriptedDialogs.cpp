#include "testsupport/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs(std::initializer_list<int> answers) : m_answers(answers)
{
    m_previous = platform::setModalDialogHandler([this](QDialog& dialog) { return answer(dialog); });
}

ScriptedDialogs::~ScriptedDialogs()
{
    platform::setModalDialogHandler(std::move(m_previous));
}

void ScriptedDialogs::push(int answer)
{
    m_answers.push_back(answer);
}

int ScriptedDialogs::answer(QDialog& dialog)
{
    Shown record;
    record.name = dialog.objectName();
    record.caption = dialog.windowTitle();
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
    record.answer = record.scripted ? m_answers.front() : int(QDialog::Rejected);
    if (record.scripted)
        m_answers.pop_front();
    m_shown.push_back(record);
    return record.answer;
}

} // namespace testsupport
