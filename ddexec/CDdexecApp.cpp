/*
 * Turns the arguments into one DDE transaction and keeps its outcome in m_result. InitInstance
 * drives the run: ParseCommandLine fills a DdexecCommand, one of the three Dde functions connects
 * with a client of its own and transacts, and a request's answer goes on to Deliver. After the
 * transaction, a result other than 0 passes through DescribeFailure and Tell to the error stream.
 * Deliver reads m_result, so the transaction's result has to be stored before it is called.
 */
#include "ddexec/CDdexecApp.h"

#include "common/RegistryAccess.h"
#include "common/TextSplit.h"
#include "platform/DdeClient.h"
#include "platform/DdeCodes.h"
#include "platform/Windows1252.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

namespace dde = platform::dde;

const QString kService = QStringLiteral("Termora");

// The text in the ANSI code page with its terminating zero.
QByteArray ansiText(const QString& text)
{
    QByteArray bytes = platform::encodeWindows1252(text);
    // QByteArray does not count its own hidden terminator in its size, so the zero is added as
    // data; even an empty text is then sent as one byte.
    bytes.append('\0');
    return bytes;
}

// Only the text's letter is raised to upper case, so the caller must pass a capital: "/e NAME"
// matches u'E'. The blank is required, which leaves "/E" alone or "/EX" to be read as an item.
bool startsWithOption(const QString& text, QChar letter)
{
    return text.size() > 2 && text[0] == u'/' && text[1].toUpper() == letter && text[2] == u' ';
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

bool CDdexecApp::AsksForUsage(const QStringList& arguments)
{
    return arguments.isEmpty()
        || (arguments.size() == 1
            && (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h")));
}

QString CDdexecApp::UsageText()
{
    return QStringLiteral(
        "Usage: ddexec TOPIC COMMAND...\n"
        "Runs one DDE transaction with the running Termora of this user.\n"
        "  TOPIC                      SYSTEM, or a session: session#1, session#2, ... or its name\n"
        "  request ITEM               puts the item's text on the clipboard\n"
        "  request /E NAME ITEM       puts it into the user environment variable NAME\n"
        "  request /E \"\" ITEM         prints it on standard output\n"
        "  poke ITEM DATA             sets the item\n"
        "  execute COMMAND            runs the command (any other text runs as a command too)\n"
        "The exit code is the low byte of the DDE result: 0 for success.\n");
}

// Not just a lookup: for a conversation that was not established it may connect to the service
// again, which can take up to another timeout.
QString CDdexecApp::DescribeFailure(const DdexecCommand& command, std::uint32_t result)
{
    const QString topic = quoted(command.topic);
    switch (result) {
    case dde::DMLERR_NO_CONV_ESTABLISHED: {
        // The service answers on SYSTEM while Termora runs: then the topic is what is wrong.
        platform::DdeClient probe;
        // The topic is compared first, so a failed SYSTEM is not tried a second time. For
        // "session#9", a probe that connects (result 0) shows that the service runs and the topic
        // is at fault.
        if (command.topic.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) != 0
            && probe.Connect(kService, QStringLiteral("SYSTEM"), m_timeoutMs) == 0)
            return QStringLiteral("Termora has no session with the topic %1, or another "
                                  "program holds its conversation")
                .arg(topic);
        // Termora's DDE endpoint lies in the user's runtime folder: another folder finds none.
        return QStringLiteral("Termora is not running for this user (no DDE server answered; "
                              "XDG_RUNTIME_DIR must be the one Termora runs with)");
    }
    case dde::DMLERR_NOTPROCESSED:
        switch (command.verb) {
        case DdexecCommand::Verb::Execute:
            return QStringLiteral("Termora refused the command %1 on the topic %2 (unknown "
                                  "command or key name, or the session cannot do it now)")
                .arg(quoted(command.text), topic);
        case DdexecCommand::Verb::Poke:
            return QStringLiteral("Termora refused to set the item %1 on the topic %2 to %3")
                .arg(quoted(command.text), topic, quoted(command.data));
        case DdexecCommand::Verb::Request:
            return QStringLiteral("Termora has no item %1 on the topic %2")
                .arg(quoted(command.text), topic);
        }
        break;
    case dde::DMLERR_BUSY:
        return QStringLiteral("Termora is busy: the topic %1 took no transaction").arg(topic);
    case dde::DMLERR_EXECACKTIMEOUT:
    case dde::DMLERR_DATAACKTIMEOUT:
    case dde::DMLERR_POKEACKTIMEOUT:
        // Dividing by 1000.0 keeps fractions: 10000 gives "10" and 2500 gives "2.5".
        return QStringLiteral("Termora did not answer on the topic %1 within %2 seconds")
            .arg(topic, QString::number(m_timeoutMs / 1000.0));
    case kDeliveryFailed:
        // This code is also the library's system error, so an execute or poke that ends with it
        // gets the general text below.
        if (NeedsClipboard(command))
            return QStringLiteral("the answer could not be put on the clipboard (no display?)");
        break;
    default:
        break;
    }
    return QStringLiteral("the DDE transaction failed with error 0x%1")
        .arg(result, 4, 16, QLatin1Char('0'));
}

void CDdexecApp::Tell(const QString& message)
{
    // A null error stream silences the messages; the result is still kept.
    if (!m_errors)
        return;
    const QByteArray bytes = message.toLocal8Bit();
    // The message goes in as an argument, not as the format, so percent signs in a topic or
    // command are printed as they are.
    std::fprintf(m_errors, "ddexec: %s\n", bytes.constData());
    std::fflush(m_errors);
}

QString CDdexecApp::JoinArguments(const QStringList& arguments)
{
    QStringList parts;
    // {"poke", "A", "two words"} becomes poke A "two words". An empty argument holds no blank and
    // gets no quotes, so it leaves only two blanks in a row.
    for (const QString& argument : arguments)
        parts.append(argument.contains(u' ') ? u'"' + argument + u'"' : argument);
    return parts.join(u' ');
}

DdexecCommand CDdexecApp::ParseCommandLine(const QStringList& arguments)
{
    DdexecCommand command;
    command.topic = arguments.value(0);
    QString operand = JoinArguments(arguments.mid(1));
    // SplitAtChar takes the first word out of operand, so the full text is kept for the case where
    // that word is no verb and belongs to the command.
    const QString whole = operand;
    const QString verb = SplitAtChar(operand, u' ');

    if (verb.compare(QLatin1String("poke"), Qt::CaseInsensitive) == 0) {
        command.verb = DdexecCommand::Verb::Poke;
        command.text = SplitAtChar(operand, u' ');
        // What is left after the item is the data, with its blanks: "poke A one two" sets A to
        // "one two".
        command.data = operand;
    } else if (verb.compare(QLatin1String("execute"), Qt::CaseInsensitive) == 0) {
        // Neither this branch nor the last one sets the verb, so both rely on a new DdexecCommand
        // starting as Execute.
        command.text = operand;
    } else if (verb.compare(QLatin1String("request"), Qt::CaseInsensitive) == 0) {
        command.verb = DdexecCommand::Verb::Request;
        if (startsWithOption(operand, u'E')) {
            operand.remove(0, 3);
            command.delivery = DdexecCommand::Delivery::Environment;
            // JoinArguments quotes a name that holds a blank. From "MY VAR" ITEM the opening quote
            // is removed, the closing one is found at 6, left(6) is the name, and ITEM remains
            // once the blank is skipped. Without a closing quote everything is the name and the
            // item is empty.
            if (operand.startsWith(u'"')) {
                operand.remove(0, 1);
                const qsizetype quote = operand.indexOf(u'"');
                command.variable = quote < 0 ? operand : operand.left(quote);
                operand = quote < 0 ? QString() : operand.mid(quote + 1);
                qsizetype blanks = 0;
                while (blanks < operand.size() && operand[blanks].isSpace())
                    ++blanks;
                operand.remove(0, blanks);
            } else {
                command.variable = SplitAtChar(operand, u' ');
            }
            // An empty name selects standard output. The shell's "" arrives as an empty argument,
            // so the text is "/E", two blanks and the item: the split after the option finds
            // nothing before the second blank.
            if (command.variable.isEmpty())
                command.delivery = DdexecCommand::Delivery::StandardOutput;
        } else if (startsWithOption(operand, u'C')) {
            // Only the option is dropped; the delivery stays the one a new DdexecCommand has.
            operand.remove(0, 3);
        }
        command.text = operand;
    } else {
        command.text = whole;
    }
    return command;
}

std::uint32_t CDdexecApp::DdeExecuteCommand(const QString& topic, const QString& command)
{
    platform::DdeClient client;
    // Connect returns 0 on success, so the branch is taken only on an error, which becomes the
    // result.
    if (const std::uint32_t error = client.Connect(kService, topic, m_timeoutMs))
        return error;
    return client.Execute(ansiText(command), dde::CF_TEXT, m_timeoutMs);
}

std::uint32_t CDdexecApp::DdeRequestItem(const QString& topic, const QString& item,
                                         QString& answer)
{
    // Cleared before anything can fail, because InitInstance delivers the answer after a failed
    // request too.
    answer.clear();
    platform::DdeClient client;
    if (const std::uint32_t error = client.Connect(kService, topic, m_timeoutMs))
        return error;
    QByteArray data;
    const std::uint32_t result = client.Request(item, dde::CF_TEXT, data, m_timeoutMs);
    if (result == 0) {
        // The text ends at its first zero byte, within the data's size.
        const qsizetype end = data.indexOf('\0');
        // "abc", a zero and further bytes give "abc"; data without a zero is taken whole.
        answer = platform::decodeWindows1252(QByteArrayView(data).first(end < 0 ? data.size()
                                                                                : end));
    }
    return result;
}

std::uint32_t CDdexecApp::DdePokeItem(const QString& topic, const QString& item,
                                      const QString& data)
{
    platform::DdeClient client;
    if (const std::uint32_t error = client.Connect(kService, topic, m_timeoutMs))
        return error;
    return client.Poke(item, dde::CF_TEXT, ansiText(data), m_timeoutMs);
}

bool CDdexecApp::Deliver(const DdexecCommand& command, const QString& answer)
{
    switch (command.delivery) {
    case DdexecCommand::Delivery::Environment:
        return SetUserEnvironmentVariable(command.variable, answer);
    case DdexecCommand::Delivery::StandardOutput: {
        // A failed request writes nothing; an answer ends with a line end, as a line of text.
        if (m_result != 0)
            return true;
        QByteArray bytes = answer.toLocal8Bit();
        if (!bytes.endsWith('\n'))
            bytes.append('\n');
        const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_output)
            == size_t(bytes.size());
        // The flush comes first in the condition so that it also runs after a short write.
        // Buffered output may fail only here, so both checks are needed.
        return std::fflush(m_output) == 0 && written;
    }
    case DdexecCommand::Delivery::Clipboard: {
        // The clipboard belongs to the GUI application; with a plain QCoreApplication, or none,
        // the cast gives null and the delivery fails before the clipboard is touched.
        auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!gui || !QGuiApplication::clipboard())
            return false;
        QGuiApplication::clipboard()->setText(answer);
        return true;
    }
    }
    return false;
}

bool CDdexecApp::InitInstance(const QStringList& arguments)
{
    if (AsksForUsage(arguments)) {
        // Neither an empty topic nor "--help" ever named a conversation.
        if (m_errors) {
            std::fputs(UsageText().toLocal8Bit().constData(), m_errors);
            std::fflush(m_errors);
        }
        // A result other than 0 makes a run that only printed the usage end with a failing exit
        // status.
        m_result = dde::DMLERR_NO_CONV_ESTABLISHED;
        return false;
    }
    const DdexecCommand command = ParseCommandLine(arguments);
    QString answer;
    // Stays true for poke and execute, which have nothing to deliver, so they return false
    // whatever their result.
    bool delivered = true;
    switch (command.verb) {
    case DdexecCommand::Verb::Poke:
        m_result = DdePokeItem(command.topic, command.text, command.data);
        break;
    case DdexecCommand::Verb::Execute:
        m_result = DdeExecuteCommand(command.topic, command.text);
        break;
    case DdexecCommand::Verb::Request:
        // A failed request delivers an empty text.
        m_result = DdeRequestItem(command.topic, command.text, answer);
        delivered = Deliver(command, answer);
        // A transaction's own error is never replaced by a failed delivery. The clipboard case
        // sets the result and is reported by DescribeFailure below; the other two leave it at 0,
        // so they have to be reported here.
        if (!delivered && m_result == 0) {
            if (command.delivery == DdexecCommand::Delivery::Clipboard)
                m_result = kDeliveryFailed;
            else if (command.delivery == DdexecCommand::Delivery::Environment)
                Tell(QStringLiteral("the variable %1 could not be stored")
                         .arg(quoted(command.variable)));
            else
                Tell(QStringLiteral("the answer could not be written to standard output"));
        }
        break;
    }
    if (m_result != 0)
        Tell(DescribeFailure(command, m_result));
    return !delivered;
}
