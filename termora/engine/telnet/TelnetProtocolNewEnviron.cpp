// NEW-ENVIRON (RFC 1572) as TN5250E uses it (RFC 4777): the host's SEND list is answered with the
// device name and, for a printer, the message queue, font and host print transform variables.
#include "termora/engine/telnet/TelnetProtocol.h"

#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/telnet/TelnetText.h"
#include "common/CodePageConverter.h"
#include "common/TextEncoding.h"

#include <algorithm>

using namespace telnet;

namespace {

const char* TypeName(std::uint8_t type)
{
    return type == EnvironVar ? "VAR" : "USERVAR";
}

} // namespace

int TelnetProtocol::ScanEnvironName(const std::uint8_t*& cursor, const std::uint8_t* end)
{
    const std::uint8_t* start = cursor;
    while (cursor < end) {
        const std::uint8_t byte = *cursor;
        if (byte == EnvironEsc) {
            // The escaped byte belongs to the name, whatever it is.
            cursor += (end - cursor >= 2) ? 2 : 1;
            continue;
        }
        if (byte == EnvironVar || byte == EnvironUserVar)
            break;
        if (byte == IAC) {
            if (end - cursor >= 2 && cursor[1] == IAC) {
                cursor += 2;
                continue;
            }
            break;
        }
        ++cursor;
    }
    return int(cursor - start);
}

QString TelnetProtocol::AppendEnvironVariable(std::uint8_t type, const QByteArray& name,
                                              const QString* value)
{
    // Names and values go out escaped: a byte VAR, VALUE, ESC or USERVAR behind an ESC, an IAC
    // doubled.
    auto escaped = [](const QByteArray& bytes) {
        QByteArray out;
        out.reserve(bytes.size());
        for (const char byte : bytes) {
            if (std::uint8_t(byte) <= EnvironUserVar)
                out.append(char(EnvironEsc));
            out.append(byte);
        }
        return out;
    };

    const unsigned codePage = m_events.CurrentTelnetSettings().ansiCodePage;
    Queue({type});
    QueueEscaped(escaped(name));
    QString trace = QStringLiteral("%1 \"%2\" ")
                        .arg(QLatin1String(TypeName(type)),
                             HostTextForTrace(CodePageConverter::fromBytes(name, codePage)));
    if (value) {
        Queue({EnvironValue});
        QueueEscaped(escaped(WideToMultiByte(*value, codePage)));
        trace += QStringLiteral("VALUE \"%1\" ").arg(HostTextForTrace(*value));
    }
    return trace;
}

void TelnetProtocol::AnswerNewEnviron(const std::uint8_t* list, int length)
{
    const TelnetSettings settings = m_events.CurrentTelnetSettings();
    const std::uint8_t* cursor = list;
    const std::uint8_t* const end = list + std::max(0, length);
    QString request = QStringLiteral("NEW-ENVIRON SEND ");
    QString answer = QStringLiteral("NEW-ENVIRON IS ");

    // DEVNAME answers walk through the device name list; the last name repeats.
    auto nextDeviceName = [this]() {
        const QString name = TakeFirstEntry(m_luList, u",;");
        if (m_luList.isEmpty())
            m_luList = name;
        return name;
    };
    auto answerUserVar = [this, &answer](const char* name, const QString& value) {
        answer += AppendEnvironVariable(EnvironUserVar, QByteArray(name), &value);
    };
    const QString transform =
        settings.hostPrintTransform ? QStringLiteral("1") : QStringLiteral("0");

    // An empty list, or an entry without a name, asks for every variable.
    bool everything = true;
    while (cursor < end) {
        const std::uint8_t type = *cursor;
        // An entry starts with VAR or USERVAR. IAC or 239 ends the list, and so does any other
        // byte (VALUE, ESC, ...): the rest of a malformed list is not read.
        if (type != EnvironVar && type != EnvironUserVar)
            break;
        ++cursor;
        const std::uint8_t* rawName = cursor;
        const int rawLength = ScanEnvironName(cursor, end);

        // The name as the host meant it: ESC prefixes taken off, doubled 0xFF made single.
        QByteArray name;
        for (int i = 0; i < rawLength; ++i) {
            if (rawName[i] == EnvironEsc && i + 1 < rawLength)
                ++i;
            else if (rawName[i] == IAC && i + 1 < rawLength && rawName[i + 1] == IAC)
                ++i;
            name.append(char(rawName[i]));
        }
        request += QStringLiteral("%1 \"%2\" ")
                       .arg(QLatin1String(TypeName(type)),
                            HostTextForTrace(
                                CodePageConverter::fromBytes(name, settings.ansiCodePage)));
        if (name.isEmpty()) {
            everything = true;
            continue;
        }
        everything = false;

        if (type == EnvironVar) {
            const QString empty;
            answer += AppendEnvironVariable(EnvironVar, name, &empty);
            continue;
        }
        QString value;
        if (name == "DEVNAME") {
            value = nextDeviceName();
        } else if (name.startsWith("IBMRSEED")) {
            // The seed that follows the name in the request is not repeated.
            name.truncate(8);
        } else if (name == "IBMMSGQNAME") {
            value = settings.messageQueueName;
        } else if (name == "IBMMSGQLIB") {
            value = settings.messageQueueLibrary;
        } else if (name == "IBMFONT") {
            value = QStringLiteral("011");
        } else if (name == "IBMTRANSFORM") {
            value = transform;
        }
        answer += AppendEnvironVariable(EnvironUserVar, name, &value);
    }

    if (everything) {
        answerUserVar("DEVNAME", nextDeviceName());
        if (settings.requestedFamily == kFamily5250Printer) {
            if (!settings.messageQueueName.isEmpty())
                answerUserVar("IBMMSGQNAME", settings.messageQueueName);
            if (!settings.messageQueueLibrary.isEmpty())
                answerUserVar("IBMMSGQLIB", settings.messageQueueLibrary);
            answerUserVar("IBMFONT", QStringLiteral("011"));
            answerUserVar("IBMTRANSFORM", transform);
        }
    }

    Trace('<', QStringLiteral("SB %1 IAC SE").arg(request));
    Trace('>', QStringLiteral("SB %1 IAC SE").arg(answer));
}
