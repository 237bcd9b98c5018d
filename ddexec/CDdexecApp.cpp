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
    bytes.append('\0');
    return bytes;
}

bool startsWithOption(const QString& text, QChar letter)
{
    return text.size() > 2 && text[0] == u'/' && text[1].toUpper() == letter && text[2] == u' ';
}

} // namespace

QString CDdexecApp::JoinArguments(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments)
        parts.append(argument.contains(u' ') ? u'"' + argument + u'"' : argument);
    return parts.join(u' ');
}

DdexecCommand CDdexecApp::ParseCommandLine(const QStringList& arguments)
{
    DdexecCommand command;
    command.topic = arguments.value(0);
    QString operand = JoinArguments(arguments.mid(1));
    const QString whole = operand;
    const QString verb = SplitAtChar(operand, u' ');

    if (verb.compare(QLatin1String("poke"), Qt::CaseInsensitive) == 0) {
        command.verb = DdexecCommand::Verb::Poke;
        command.text = SplitAtChar(operand, u' ');
        command.data = operand;
    } else if (verb.compare(QLatin1String("execute"), Qt::CaseInsensitive) == 0) {
        command.text = operand;
    } else if (verb.compare(QLatin1String("request"), Qt::CaseInsensitive) == 0) {
        command.verb = DdexecCommand::Verb::Request;
        if (startsWithOption(operand, u'E')) {
            operand.remove(0, 3);
            command.delivery = DdexecCommand::Delivery::Environment;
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
            if (command.variable.isEmpty())
                command.delivery = DdexecCommand::Delivery::StandardOutput;
        } else if (startsWithOption(operand, u'C')) {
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
    if (const std::uint32_t error = client.Connect(kService, topic, m_timeoutMs))
        return error;
    return client.Execute(ansiText(command), dde::CF_TEXT, m_timeoutMs);
}

std::uint32_t CDdexecApp::DdeRequestItem(const QString& topic, const QString& item,
                                         QString& answer)
{
    answer.clear();
    platform::DdeClient client;
    if (const std::uint32_t error = client.Connect(kService, topic, m_timeoutMs))
        return error;
    QByteArray data;
    const std::uint32_t result = client.Request(item, dde::CF_TEXT, data, m_timeoutMs);
    if (result == 0) {
        // The text ends at its first zero byte, within the data's size.
        const qsizetype end = data.indexOf('\0');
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
        const QByteArray bytes = answer.toLocal8Bit();
        const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_output)
            == size_t(bytes.size());
        return std::fflush(m_output) == 0 && written;
    }
    case DdexecCommand::Delivery::Clipboard: {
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
    const DdexecCommand command = ParseCommandLine(arguments);
    QString answer;
    switch (command.verb) {
    case DdexecCommand::Verb::Poke:
        m_result = DdePokeItem(command.topic, command.text, command.data);
        return false;
    case DdexecCommand::Verb::Execute:
        m_result = DdeExecuteCommand(command.topic, command.text);
        return false;
    case DdexecCommand::Verb::Request:
        // A failed request delivers an empty text.
        m_result = DdeRequestItem(command.topic, command.text, answer);
        if (!Deliver(command, answer)) {
            if (m_result == 0 && command.delivery == DdexecCommand::Delivery::Clipboard)
                m_result = kDeliveryFailed;
            return true;
        }
        return false;
    }
    return false;
}
