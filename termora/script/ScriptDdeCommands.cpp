/*
 * Checks a statement's parameters, evaluates them and passes them to the script's own
 * ScriptDdeClient, which lives in its automation state. The conversation number travels through a
 * script variable: "ddeinitiate" stores it, and the execute, poke, request and terminate commands
 * look it up again through FindConversation. "dde" does connect, one transaction and disconnect in
 * a single statement. Failed connections and transactions end in Fail, which picks between label
 * and report. In the call form the assignment target serves as the variable parameter.
 */
#include "termora/script/ScriptDdeCommands.h"

#include "platform/DdeCodes.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptCommandHelpers.h"
#include "termora/script/ScriptDdeClient.h"

using namespace scriptids;
using namespace scriptcommand;

namespace {

// The client is made on first use and then kept, so the conversations last from one statement to
// the next.
ScriptDdeClient& Client(CTermoraScript& script)
{
    std::unique_ptr<ScriptDdeClient>& client = script.Automation().dde;
    if (!client)
        client = std::make_unique<ScriptDdeClient>();
    return *client;
}

// True for an enhanced script whose statement assigns its result, where the variable is the target
// and not a written parameter.
bool CallForm(const CTermoraScript& script, const ScriptStatement& statement)
{
    return script.Enhanced() && !statement.target.isEmpty();
}

// A failure: to the error label when the statement has one (parameter `labelIndex`, 0-based),
// else reported (with Retry for a failed connection).
ScriptResult Fail(CTermoraScript& script, ScriptStatement& statement, const QString& error,
                  int labelIndex, bool retry)
{
    // A label is optional and last, so an index at or past the end of the list means that none was
    // given.
    if (labelIndex >= 0 && labelIndex < statement.parameters.size())
        return script.JumpToLabel(statement, statement.parameters[labelIndex]);
    return script.ReportError(statement, error, retry);
}

// The conversation named by the first parameter, when this script opened it; else the report.
bool FindConversation(CTermoraScript& script, const ScriptStatement& statement,
                      const char* operation, int& conversation, ScriptResult& result)
{
    // Reads the first parameter, so the count must be checked before; the commands rely on the
    // short-circuit of "||" for this order.
    bool ok = false;
    conversation = Value(script, statement, statement.parameters[0]).trimmed().toInt(&ok);
    // The state is tested directly and not through Client, so a wrong number does not create a
    // client. Text that is no number is reported like a closed conversation.
    if (ok && script.Automation().dde && script.Automation().dde->IsOpen(conversation))
        return true;
    result = Report(script, statement,
                    ScriptDdeClient::ErrorText(QString::fromLatin1(operation),
                                               platform::dde::DMLERR_NO_CONV_ESTABLISHED));
    return false;
}

// Requests the item into the variable written at `variableIndex`; an error text or empty.
QString RequestInto(CTermoraScript& script, int conversation, const QString& item,
                    const QString& variableParameter, int number)
{
    // The parameter is taken as written, not evaluated, because its name is needed. The test comes
    // before the request, so a wrong parameter starts no transaction; `number` is its 1-based
    // place for the message.
    if (!variableParameter.startsWith(u'$'))
        return FormatString(LoadResourceString(IDS_NOT_VARIABLE), number);
    QString name = variableParameter;
    script.ResolveVariableName(name);
    QString value;
    const QString error = Client(script).Request(conversation, item, value);
    if (!error.isEmpty())
        return error;
    script.SetVariable(name, value);
    return QString();
}

} // namespace

ScriptResult ScriptDdeCommands::CmdDdeInitiate(CTermoraScript& script, ScriptStatement& statement)
{
    // A call with service and topic gets its target in front, making the three parameters of the
    // statement form. The comparison keeps the target from being inserted twice when the list
    // already starts with it. An empty list is left for the count check to report.
    if (CallForm(script, statement) && !statement.parameters.isEmpty()
        && statement.parameters[0] != statement.target)
        statement.parameters.insert(0, statement.target);
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 3, 4, result))
        return result;
    QString variable = statement.parameters[0];
    if (!variable.startsWith(u'$'))
        return ReportId(script, statement, IDS_NOT_VARIABLE, 1);
    script.ResolveVariableName(variable);
    // Cleared before connecting, so that a failed connection does not leave an earlier
    // conversation's number in the variable.
    script.SetVariable(variable, QString());
    const QString service = Value(script, statement, statement.parameters[1]);
    const QString topic = Value(script, statement, statement.parameters[2]);
    int conversation = 0;
    const QString error = Client(script).Connect(conversation, service, topic);
    // Index 3 is the optional fourth parameter, the error label.
    if (!error.isEmpty())
        return Fail(script, statement, error, 3, true);
    script.SetVariable(variable, QString::number(conversation));
    return ScriptContinue;
}

ScriptResult ScriptDdeCommands::CmdDdeExecute(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    int conversation = 0;
    if (!CountOk(script, statement, 2, 3, result)
        || !FindConversation(script, statement, "DDEExecute Failed", conversation, result))
        return result;
    const QString error =
        Client(script).Execute(conversation, Value(script, statement, statement.parameters[1]));
    // The label index follows the required parameters: 2 here, after conversation and command, and
    // 3 for "ddepoke" and "dderequest".
    return error.isEmpty() ? ScriptContinue : Fail(script, statement, error, 2, false);
}

ScriptResult ScriptDdeCommands::CmdDdePoke(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    int conversation = 0;
    if (!CountOk(script, statement, 3, 4, result)
        || !FindConversation(script, statement, "DDEPoke Failed", conversation, result))
        return result;
    // Item and text are both evaluated before the transaction starts.
    const QString error = Client(script).Poke(conversation, Value(script, statement, statement.parameters[1]),
                                              Value(script, statement, statement.parameters[2]));
    return error.isEmpty() ? ScriptContinue : Fail(script, statement, error, 3, false);
}

ScriptResult ScriptDdeCommands::CmdDdeRequest(CTermoraScript& script, ScriptStatement& statement)
{
    if (CallForm(script, statement) && statement.parameters.size() >= 2)
        statement.parameters.insert(2, statement.target);
    ScriptResult result = ScriptContinue;
    int conversation = 0;
    if (!CountOk(script, statement, 3, 4, result)
        || !FindConversation(script, statement, "DDERequest Failed", conversation, result))
        return result;
    // The item is evaluated, but the variable is passed as written because RequestInto needs its
    // name. The 3 is that parameter's place in the message.
    const QString error = RequestInto(script, conversation, Value(script, statement, statement.parameters[1]),
                                      statement.parameters[2], 3);
    return error.isEmpty() ? ScriptContinue : Fail(script, statement, error, 3, false);
}

// Takes no error label, so an unknown conversation is always reported. Once disconnected, the
// number is no longer found by the other commands.
ScriptResult ScriptDdeCommands::CmdDdeTerminate(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    int conversation = 0;
    if (!CountOk(script, statement, 1, 1, result)
        || !FindConversation(script, statement, "DDETerminate Failed", conversation, result))
        return result;
    Client(script).Disconnect(conversation);
    return ScriptContinue;
}

ScriptResult ScriptDdeCommands::CmdDde(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    // The widest range comes first: it makes the first four parameters readable, and each verb
    // then narrows it.
    if (!CountOk(script, statement, 4, 6, result))
        return result;
    const QString verb = Value(script, statement, statement.parameters[0]).toLower();
    int labelIndex = -1;
    if (verb == u"poke") {
        // Poke needs the text as fifth parameter; the label, if there is one, is the sixth.
        if (statement.parameters.size() < 5)
            return ReportId(script, statement, IDS_MISSING);
        labelIndex = 5;
    } else if (verb == u"request") {
        QStringList& parameters = statement.parameters;
        // The variable belongs at index 4. With four parameters the target is appended; with more,
        // a different fifth one is taken as the label and moves to index 5. A target already there
        // is left alone.
        if (CallForm(script, statement)) {
            if (parameters.size() == 4)
                parameters.append(statement.target);
            else if (parameters[4] != statement.target)
                parameters.insert(4, statement.target);
        }
        // Counted again because the insertion may have made seven parameters, and because a
        // statement without a target may still lack its variable.
        if (!CountOk(script, statement, 5, 6, result))
            return result;
        labelIndex = 5;
    } else if (verb == u"execute") {
        // Execute has no fifth data parameter, so its label sits one place earlier, at index 4.
        if (statement.parameters.size() > 5)
            return ReportId(script, statement, IDS_TOO_MANY);
        labelIndex = 4;
    } else {
        return ReportId(script, statement, IDS_INVALID, 1);
    }
    const QString service = Value(script, statement, statement.parameters[1]);
    const QString topic = Value(script, statement, statement.parameters[2]);
    const QString itemOrCommand = Value(script, statement, statement.parameters[3]);
    ScriptDdeClient& client = Client(script);
    int conversation = 0;
    QString error = client.Connect(conversation, service, topic);
    // No conversation exists yet, so there is nothing to disconnect; only this failure offers
    // Retry.
    if (!error.isEmpty())
        return Fail(script, statement, error, labelIndex, true);
    if (verb == u"poke")
        error = client.Poke(conversation, itemOrCommand, Value(script, statement, statement.parameters[4]));
    else if (verb == u"request")
        error = RequestInto(script, conversation, itemOrCommand, statement.parameters[4], 5);
    else
        error = client.Execute(conversation, itemOrCommand);
    // Disconnected before the error is looked at, so that neither a failed transaction nor a wrong
    // variable parameter leaves the conversation open when Fail jumps or reports.
    client.Disconnect(conversation);
    return error.isEmpty() ? ScriptContinue : Fail(script, statement, error, labelIndex, false);
}
