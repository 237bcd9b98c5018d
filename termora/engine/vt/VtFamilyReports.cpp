// Reports to the host, printing, device control strings (user-defined keys) and operating system
// commands of the character families.
#include "termora/engine/vt/VtFamily.h"

#include "common/CodePageConverter.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/model/TerminalFamilyCodes.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// ESC, which may be left at the end of a string closed by ESC \\.
constexpr char kEscape = '\x1b';

// The UDK index (0-19) of a DECUDK key number, or -1.
int UserKeyIndex(int keyNumber)
{
    struct Range
    {
        int first;
        int last;
        int index;
    };
    static constexpr Range kRanges[] = {
        {11, 15, 0}, {17, 21, 5}, {23, 26, 10}, {28, 29, 14}, {31, 34, 16}};
    for (const Range& range : kRanges)
        if (keyNumber >= range.first && keyNumber <= range.last)
            return range.index + keyNumber - range.first;
    return -1;
}

int HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// A decimal key number, or -1 when the text is not one.
int KeyNumber(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 4)
        return -1;
    int number = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9')
            return -1;
        number = number * 10 + (digit - '0');
    }
    return number;
}

} // namespace

void VtFamily::Reply(const QByteArray& bytes)
{
    m_session.SendToHost(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         int(bytes.size()));
}

// ---- Reports ----

void VtFamily::DeviceAttributes()
{
    if (m_family == kFamilyVt220)
        Reply(QByteArrayLiteral("\x1b[?62;1;2;6;7;8c"));
    else
        Reply(QByteArrayLiteral("\x1b[?1;0c"));
}

void VtFamily::Vt52Identify()
{
    Reply(QByteArrayLiteral("\x1b/Z"));
}

void VtFamily::DeviceStatusReport()
{
    for (int i = 0; i < ParameterCount(); ++i) {
        switch (Parameter(i)) {
        case 5:
            Reply(QByteArrayLiteral("\x1b[0n"));
            break;
        case 6:
            // Absolute, also in origin mode; the pending-wrap column reports the last column.
            Reply(QByteArray("\x1b[") + QByteArray::number(m_state.cursorRow + 1) + ';'
                  + QByteArray::number(CursorCell() + 1) + 'R');
            break;
        default:
            AbandonSequence();
            break;
        }
    }
}

void VtFamily::PrivateStatusReport()
{
    for (int i = 0; i < ParameterCount(); ++i) {
        if (Parameter(i) == 15)
            Reply(QByteArrayLiteral("\x1b[?10n"));
        else
            AbandonSequence();
    }
}

void VtFamily::RequestTerminalParameters()
{
    for (int i = 0; i < ParameterCount(); ++i) {
        switch (Parameter(i)) {
        case 0:
            Reply(QByteArrayLiteral("\x1b[2;1;1;120;120;1;0x"));
            break;
        case 1:
            Reply(QByteArrayLiteral("\x1b[3;1;1;120;120;1;0x"));
            break;
        default:
            AbandonSequence();
            break;
        }
    }
}

// ---- Printing ----

void VtFamily::MediaCopy()
{
    for (int i = 0; i < ParameterCount(); ++i) {
        switch (Parameter(i)) {
        case -1:
        case 0:
            Vt52PrintScreen();
            break;
        case 5:
            Vt52PrinterOn();
            break;
        case 4:
            Vt52PrinterOff();
            break;
        default:
            AbandonSequence();
            break;
        }
    }
}

void VtFamily::PrivateMediaCopy()
{
    for (int i = 0; i < ParameterCount(); ++i) {
        switch (Parameter(i)) {
        case 5:
            Vt52AutoPrintOn();
            break;
        case 4:
            Vt52AutoPrintOff();
            break;
        case 1:
            Vt52PrintLine();
            break;
        default:
            AbandonSequence();
            break;
        }
    }
}

void VtFamily::Vt52PrintScreen()
{
    m_session.PrintScreen();
}

void VtFamily::Vt52PrinterOn()
{
    m_session.ScreenChanged(m_session.CursorAddress(), true);
    if (!m_state.printerBuffer)
        m_state.printerBuffer.emplace();
    m_state.escapePassed = false;
    m_state.printerControllerOn = true;
    m_state.parseState = VtState::PrinterController;
}

void VtFamily::Vt52PrinterOff()
{
    m_state.printerControllerOn = false;
    m_state.parseState = VtState::Ground;
}

void VtFamily::Vt52AutoPrintOn()
{
    m_session.ScreenChanged(m_session.CursorAddress(), true);
    if (!m_state.autoPrintBuffer)
        m_state.autoPrintBuffer.emplace();
    m_state.autoPrintOn = true;
}

void VtFamily::Vt52AutoPrintOff()
{
    m_state.autoPrintOn = false;
}

void VtFamily::Vt52PrintLine()
{
    // The screen is brought up to date; the line itself is not printed.
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

// ---- Strings ----

void VtFamily::WriteText(const QByteArray& text)
{
    for (char byte : text)
        WriteCharacter(std::uint8_t(byte));
}

void VtFamily::DefineUserKeys(int firstParameter, const QByteArray& definitions)
{
    if (m_family != kFamilyVt220)
        return;
    if (firstParameter == -1 || firstParameter == 0)
        m_state.userKeys.fill(std::nullopt);

    qsizetype start = 0;
    while (start < definitions.size()) {
        qsizetype end = definitions.indexOf(';', start);
        if (end < 0)
            end = definitions.size();
        const QByteArray definition = definitions.mid(start, end - start);
        const qsizetype slash = definition.indexOf('/');
        const QByteArray hex = slash < 0 ? QByteArray() : definition.mid(slash + 1);
        const int key = UserKeyIndex(KeyNumber(slash < 0 ? definition : definition.left(slash)));
        if (key < 0 || hex.size() % 2 != 0 || hex.size() > 256) {
            // The rest, from the failing definition on, is shown as text.
            WriteText(definitions.mid(start));
            return;
        }
        std::optional<QByteArray> bytes = QByteArray();
        for (qsizetype i = 0; i < hex.size(); i += 2) {
            const int high = HexDigit(hex.at(i));
            const int low = HexDigit(hex.at(i + 1));
            if (high < 0 || low < 0) {
                bytes.reset();
                break;
            }
            bytes->append(char(high * 16 + low));
        }
        // An empty string defines nothing: the key keeps no definition.
        if (bytes && bytes->isEmpty())
            bytes.reset();
        m_state.userKeys[std::size_t(key)] = bytes;
        start = end + 1;
    }
}

void VtFamily::DeviceControlString()
{
    if (m_state.controlString.isEmpty()) {
        m_state.parseState = VtState::ControlString;
        return;
    }
    const QByteArray text = std::exchange(m_state.controlString, QByteArray());

    // Parameters at the start of the string, as in a control sequence.
    int firstParameter = -1;
    bool inFirst = true;
    qsizetype at = 0;
    for (; at < text.size(); ++at) {
        const char byte = text.at(at);
        if (byte == ';') {
            inFirst = false;
        } else if (byte >= '0' && byte <= '9') {
            if (inFirst)
                firstParameter = std::min((firstParameter < 0 ? 0 : firstParameter) * 10
                                              + (byte - '0'),
                                          32767);
        } else {
            break;
        }
    }
    if (at < text.size() && text.at(at) == '|')
        DefineUserKeys(firstParameter, text.mid(at + 1));
    else if (at < text.size() && text.at(at) == '{')
        WriteText(text.mid(at + 1));
    else
        WriteText(text);
}

void VtFamily::OperatingSystemCommand()
{
    if (m_state.controlString.isEmpty()) {
        m_state.parseState = VtState::ControlString;
        return;
    }
    QByteArray text = std::exchange(m_state.controlString, QByteArray());
    // A string closed by ESC \ may still hold its ESC.
    if (text.endsWith(kEscape))
        text.chop(1);

    // OSC 0, 1 and 2 name the window (a shell prompt sends them on every line); they are text.
    const qsizetype semicolon = text.indexOf(';');
    const QByteArray command = semicolon < 0 ? QByteArray() : text.left(semicolon);
    if (command == "0" || command == "1" || command == "2") {
        m_session.SetHostTitle(
            CodePageConverter::fromBytes(text.mid(semicolon + 1), unsigned(m_session.AnsiCodePage())));
        return;
    }
    // Other numbered strings ("7;file://host/dir", "8;;url", "52;c;...", "133;A", and a bare
    // number such as "104" or "112", which resets colours) are terminal controls this terminal
    // does not carry out; they are never commands.
    const QByteArray number = semicolon < 0 ? text : command;
    if (!number.isEmpty()
        && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    // Anything else is a command the session runs only with the user's consent.
    m_session.RunHostCommand(
        CodePageConverter::fromBytes(text, unsigned(m_session.AnsiCodePage())));
}

void VtFamily::NoOperation()
{
}
