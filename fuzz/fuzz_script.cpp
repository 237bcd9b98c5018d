// Script text: the bytes as a script in both syntaxes (statements built, a command after "then"
// taking the lines it takes on its own), as a script of the older format for the converter
// (lines only, no files), as arithmetic for the evaluator, as a wildcard pattern against itself,
// as a date with its format, as an expression and a value of a script without a session, as the
// Rich Text of a text box and as the data of a DDE request, and as the value of a variable read
// through "$" functions (which gives it back unchanged). Nothing may crash or hang on any text.
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"
#include "termora/script/CMyShuntingYard.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/CTermoraScriptConverter.h"
#include "termora/script/ScriptDates.h"
#include "termora/script/ScriptDdeClient.h"
#include "termora/script/ScriptFileReader.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptParser.h"
#include "termora/script/ScriptPattern.h"
#include "termora/script/ScriptRtfText.h"
#include "termora/script/tests/FakeScriptFrame.h"

namespace {

// The frame as scripts see it, doing nothing.
class QuietFrame : public ScriptFrame
{
public:
    void PostScriptEvent(std::uint32_t, bool) override {}
    bool SetScriptTimer(std::uint32_t, std::uint32_t) override { return true; }
    void KillScriptTimer(std::uint32_t) override {}
    void ShowFrameStatus(const QString&, StatusPace) override {}
    void ShowSessionStatus(SessionAutomation&, const QString&, StatusPace) override {}
    void TraceScriptLine(SessionAutomation*, const QString&) override {}
    int SessionNumber(const SessionAutomation&) const override { return 0; }
    QString ClipboardText(bool& hasView) const override
    {
        hasView = false;
        return QString();
    }
    bool ScriptEnhancementsDisabled() const override { return false; }
    int VersionNumber() const override { return 0; }
    void AddRecentScript(const QString&) override {}
    QWidget* DialogParent() override { return nullptr; }
    void ShowHelp(std::uint32_t) override {}
    Placement PlacementGeometry(SessionAutomation*) const override { return {}; }
    OutputFile SessionOutputFile(SessionAutomation&, int) const override { return {}; }
    void SetSessionOutputFile(SessionAutomation&, int, const OutputFile&) override {}
    CTermoraPersistentData* SettingsStore() override { return nullptr; }
    ScriptSessionPort& Sessions() override { return m_sessions; }

private:
    scripttest::FakeScriptSessions m_sessions;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    static const bool quiet = [] {
        platform::setMessageBoxHandler([](const platform::MessageBoxRequest&) { return int(platform::IDCANCEL); });
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = ScriptFileReader::DecodeLines(bytes);
    for (const bool enhanced : {true, false}) {
        const ScriptParser parser(enhanced);
        const auto statements = parser.BuildStatements(lines);
        FUZZ_CHECK(statements.size() <= std::size_t(lines.size()));
        // The command after a "then" takes exactly the lines it takes on its own.
        for (const ScriptStatement& statement : statements) {
            if (statement.thenCommand.isEmpty())
                continue;
            const QStringList own = statement.thenCommand.split(u'\n');
            ScriptStatement alone;
            FUZZ_CHECK(parser.ParseStatement(alone, own, 0) == own.size() - 1);
        }
    }
    CTermoraScriptConverter::IsOldFormat(lines);
    CTermoraScriptConverter converter(nullptr, nullptr);
    QStringList converted;
    if (converter.ConvertLines(lines, converted))
        FUZZ_CHECK(converted.size() <= lines.size() * 8);
    const QString text = QString::fromUtf8(bytes);
    CMyShuntingYard evaluator;
    QString error;
    evaluator.Evaluate(text, error);
    const int half = int(text.size() / 2);
    const int matched = ScriptPattern::MatchPattern(text.mid(half), text.left(half));
    FUZZ_CHECK(matched >= 0 && matched <= text.size() - half + 1);
    ScriptPattern::FindText(text.mid(half), text.left(half), 0);
    int day = 0;
    int month = 0;
    int year = 0;
    ScriptDates::ParseDate(text.mid(half), text.left(half), day, month, year);

    const QString html = ScriptRtfText::ToHtml(bytes);
    FUZZ_CHECK(html.startsWith(QStringLiteral("<html>")));
    const QString received = ScriptDdeClient::TextOfData(bytes);
    FUZZ_CHECK(received.size() <= bytes.size() / 2 && !received.contains(QChar(0)));

    QuietFrame frame;
    ScriptHost host(frame);
    CTermoraScript& script = host.Create(nullptr, 0);
    ScriptStatement statement;
    statement.command = QStringLiteral("=");
    error.clear();
    script.EvaluateExpression(statement, text, error);
    QString value = text;
    error.clear();
    script.GetVariableValue(value, error);

    // A value is data: the text in a variable, through "$" functions and a command called with
    // it, comes out as it went in, whatever "$", "%", quotes, commas or blanks it holds.
    script.SetVariable(QStringLiteral("$v"), text);
    const QString length = QString::number(text.size());
    for (const QString& expression :
         {QStringLiteral("$MID($v,1,%1)").arg(length), QStringLiteral("$LEFT($v, %1) & \"\"").arg(length),
          QStringLiteral("mid($v, 1, %1)").arg(length)}) {
        error.clear();
        FUZZ_CHECK(script.EvaluateExpression(statement, expression, error) == text);
        FUZZ_CHECK(error.isEmpty());
    }
    error.clear();
    FUZZ_CHECK(script.EvaluateExpression(statement, QStringLiteral("$LEN($v)+0"), error) == length);
    return 0;
}
