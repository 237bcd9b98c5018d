#pragma once
// ScriptCommandBed: one script over the recording fakes, running single statement lines and
// telling the stored value and the report's message (OK answers every report).

#include "termora/model/tests/QStringPrinting.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptParser.h"
#include "termora/script/ScriptStrings.h"
#include "termora/script/tests/FakeScriptFrame.h"
#include "testsupport/RecordingAutomation.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QLocale>

namespace scripttest {

struct LineOutcome
{
    QString value;   // of the variable asked for; "<unset>" when it has none
    QString message; // the report's message (after the parameter list); empty without a report
};

class ScriptCommandBed
{
public:
    ScriptCommandBed() : m_locale(QLocale())
    {
        platform::StringTable::install(kScriptStrings, kScriptStringCount);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~ScriptCommandBed() { QLocale::setDefault(m_locale); }
    ScriptCommandBed(const ScriptCommandBed&) = delete;
    ScriptCommandBed& operator=(const ScriptCommandBed&) = delete;

    CTermoraScript& Script(bool withSession = true)
    {
        if (!m_script)
            m_script = &host.Create(withSession ? &session : nullptr, 0);
        return *m_script;
    }

    // Runs the line (enhanced syntax) with `variable` unset first.
    LineOutcome Run(const QString& line, const QString& variable = QStringLiteral("$r"))
    {
        CTermoraScript& script = Script();
        script.SetVariable(variable, QStringLiteral("<unset>"));
        testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
        auto statements = ScriptParser(true).BuildStatements({line});
        LineOutcome outcome;
        if (statements.empty())
            return {QStringLiteral("<no statement>"), QString()};
        script.Dispatch(statements[0]);
        const auto found = script.Variables().find(variable);
        outcome.value = found == script.Variables().end() ? QStringLiteral("<unset>") : found->second;
        if (!boxes.requests().empty()) {
            const QString text = boxes.requests()[0].text;
            outcome.message = text.mid(text.lastIndexOf(QStringLiteral("\n\n")) + 2);
        }
        return outcome;
    }

    FakeScriptFrame frame;
    // The session outlives the host, whose script leaves the session's observers as it ends.
    automationtest::RecordingAutomation session;
    ScriptHost host {frame};

private:
    QLocale m_locale;
    CTermoraScript* m_script = nullptr;
};

} // namespace scripttest
