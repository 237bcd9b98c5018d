// The character families' keyboard: key functions to the bytes of the keyboard map (by cursor-key
// and keypad mode, VT52 mode, new-line mode and the profile's options), typed characters, pastes,
// mouse actions, moving the host cursor by cursor keys, and the keys of a block-mode session
// fallen back to NVT.
#include "termora/engine/vt/VtFamily.h"

#include "common/CodePageConverter.h"
#include "common/TextEncoding.h"
#include "platform/KeyIdentity.h"
#include "platform/KeyStroke.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilyCodes.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Windows number of the UTF-8 code page, which Echo tests by itself because it has no table of
// lead bytes.
constexpr unsigned kUtf8 = 65001;

// The Backspace, Enter and Tab functions of a block-mode family, by configured family.
struct LineKeys
{
    int backspace;
    int enter;
    int tab;
};

// Goes by the configured family, not the running one: a session fallen back to NVT still gets the
// function ids of the keyboard it was configured with. A family in none of these groups gives
// nullopt, and NvtLineKey then handles no key.
std::optional<LineKeys> LineKeysOf(TerminalFamily configuredFamily)
{
    if (configuredFamily >= kFamily3278 && configuredFamily <= kFamily3287)
        return LineKeys {keys3270::KeyBackspace, keys3270::KeyEnter, keys3270::KeyTab};
    if (configuredFamily == kFamily5250 || configuredFamily == kFamily5250Printer)
        return LineKeys {keys5250::KeyBackspace, keys5250::KeyEnter, keys5250::KeyTab};
    if (configuredFamily >= kFamilyAnsi && configuredFamily <= kFamilyVt220)
        return LineKeys {keysvt::KeyBackspace, keysvt::KeyEnter, keysvt::KeyTab};
    return std::nullopt;
}

// The xterm sequence of a cursor, editing or function key: CSI 1;m final (SS3 final or CSI
// final without modifiers), or CSI number;m ~ (CSI number ~).
struct XtermKey
{
    // A number other than 0 selects the form that ends in a tilde; 0 selects the form that ends in
    // the letter held in final.
    int virtualKey;
    char final;
    int number;
};

// The numbers skip 16 and 22, as in xterm, so they are listed here rather than computed from the
// key code.
constexpr XtermKey kXtermKeys[] = {
    {platform::VK_UP, 'A', 0},      {platform::VK_DOWN, 'B', 0},   {platform::VK_RIGHT, 'C', 0},
    {platform::VK_LEFT, 'D', 0},    {platform::VK_HOME, 'H', 0},   {platform::VK_END, 'F', 0},
    {platform::VK_INSERT, '~', 2},  {platform::VK_DELETE, '~', 3}, {platform::VK_PRIOR, '~', 5},
    {platform::VK_NEXT, '~', 6},    {platform::VK_F1, 'P', 0},     {platform::VK_F1 + 1, 'Q', 0},
    {platform::VK_F1 + 2, 'R', 0},  {platform::VK_F1 + 3, 'S', 0}, {platform::VK_F1 + 4, '~', 15},
    {platform::VK_F1 + 5, '~', 17}, {platform::VK_F1 + 6, '~', 18}, {platform::VK_F1 + 7, '~', 19},
    {platform::VK_F1 + 8, '~', 20}, {platform::VK_F1 + 9, '~', 21}, {platform::VK_F1 + 10, '~', 23},
    {platform::VK_F1 + 11, '~', 24},
};

} // namespace

// Builds the bytes from the xterm table or, with Alt, from the typed text. Returns 1 when the key
// was used and 0 when it was not; an NVT session or an empty screen uses none.
int VtFamily::UnmappedKey(int virtualKey, std::uint8_t modifiers, const QString& text)
{
    if (m_family == kFamilyNvt || m_screen.Empty())
        return 0;
    const bool shift = modifiers & platform::KeyModShift;
    const bool alt = modifiers & platform::KeyModAlt;
    const bool ctrl = modifiers & platform::KeyModCtrl;
    // The xterm modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so Ctrl with Shift gives
    // 6. The value 1 means no modifier, which the branches below test for.
    const int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
    // As in xterm, Shift with Page Up, Page Down, Home and End moves through the scroll-back
    // instead of going to the host.
    if (shift && !alt && !ctrl) {
        const std::pair<int, int> scrollKeys[] = {
            {platform::VK_PRIOR, KeyScrollPageUp},
            {platform::VK_NEXT, KeyScrollPageDown},
            {platform::VK_HOME, KeyScrollHome},
            {platform::VK_END, KeyScrollEnd},
        };
        // SendKey is called directly, so the selection survives the scrolling; KeyFunction would
        // end it.
        for (const auto& [scrollKey, function] : scrollKeys)
            if (virtualKey == scrollKey)
                return SendKey(function);
    }
    QByteArray bytes;
    const auto key = std::find_if(std::begin(kXtermKeys), std::end(kXtermKeys),
                                  [virtualKey](const XtermKey& k) { return k.virtualKey == virtualKey; });
    if (key != std::end(kXtermKeys)) {
        // The codes of Left, Up, Right and Down follow each other, so a range test covers the
        // four.
        const bool cursorKey = virtualKey >= platform::VK_LEFT && virtualKey <= platform::VK_DOWN;
        if (m_state.vt52) {
            // VT52 mode knows the plain cursor keys only.
            if (!cursorKey || modifier != 1)
                return 0;
            bytes = QByteArray("\x1b") + key->final;
        } else if (key->number != 0) {
            // Delete sends ESC [ 3 ~ and Ctrl with Delete sends ESC [ 3 ; 5 ~.
            bytes = "\x1b[" + QByteArray::number(key->number);
            if (modifier != 1)
                bytes += ';' + QByteArray::number(modifier);
            bytes += '~';
        } else if (modifier != 1) {
            // With a modifier the CSI form is used even in application mode: Ctrl with Up sends
            // ESC [ 1 ; 5 A.
            bytes = "\x1b[1;" + QByteArray::number(modifier) + key->final;
        } else {
            // Plain F1 to F4 take SS3 in either mode. Cursor keys, Home and End take it just in
            // application mode: Up is ESC O A there and ESC [ A otherwise.
            const bool ss3 = (virtualKey >= platform::VK_F1 && virtualKey <= platform::VK_F1 + 3)
                || (m_state.cursorKeysApplication
                    && (cursorKey || virtualKey == platform::VK_HOME
                        || virtualKey == platform::VK_END));
            bytes = QByteArray(ss3 ? "\x1bO" : "\x1b[") + key->final;
        }
    } else if (alt && !ctrl && !text.isEmpty()) {
        // Meta sends escape: the typed text after an ESC (AltGr, which comes with Ctrl, types).
        bytes = '\x1b' + WideToMultiByte(text, unsigned(m_session.AnsiCodePage()));
    } else {
        return 0;
    }
    // Reached when the key has been turned into bytes, so a key that is not used here leaves
    // selection and scroll-back as they are.
    m_session.EndSelection();
    if (m_session.ScrollBackLines() != 0)
        m_session.ReturnToLiveScreen();
    SendHostBytes(bytes);
    return 1;
}

// Converts one UTF-16 unit to the session's code page. A conversion that yields no bytes sends
// nothing and returns 0.
int VtFamily::Character(char16_t character)
{
    const QByteArray bytes =
        WideToMultiByte(QString(QChar(character)), unsigned(m_session.AnsiCodePage()));
    if (bytes.isEmpty())
        return 0;
    SendTypedBytes(bytes);
    return 1;
}

// Sends through SendHostData and adds neither echo nor a return to the live screen; SendTypedBytes
// is the variant that does both.
void VtFamily::SendHostBytes(const QByteArray& bytes)
{
    m_session.SendHostData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           int(bytes.size()));
}

// The path of typed characters, pastes and one-byte keys. It leaves the scroll-back first, so that
// the local echo appears on the live screen.
void VtFamily::SendTypedBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_session.ScrollBackLines() != 0)
        m_session.ReturnToLiveScreen();
    SendHostBytes(bytes);
    if (m_session.LocalEcho())
        Echo(bytes);
}

// Writes the bytes to the local screen with the family's own writers, then has the view redrawn
// and the cursor moved to match m_state. The caret is hidden before the cells change.
void VtFamily::Echo(const QByteArray& bytes)
{
    if (m_screen.Empty())
        return;
    m_session.HideCaret();
    // A character of several bytes is echoed as the one character it is.
    const unsigned codePage = unsigned(m_session.AnsiCodePage());
    // In UTF-8 a byte from 0x80 up belongs to a character of several bytes; in other code pages a
    // lead byte announces one. A page without lead bytes, such as 1252, is echoed byte by byte
    // below.
    const bool multibyte = std::any_of(bytes.begin(), bytes.end(), [codePage](char byte) {
        return codePage == kUtf8 ? std::uint8_t(byte) >= 0x80
                                 : CodePageConverter::isLeadByte(codePage, std::uint8_t(byte));
    });
    if (multibyte) {
        // Decoding to UCS-4 makes a character outside the basic plane one value instead of two
        // surrogates. Values below 0x80 go through WriteCharacter, as they do in the plain branch.
        for (const char32_t character : CodePageConverter::fromBytes(bytes, codePage).toUcs4()) {
            if (character < 0x80)
                WriteCharacter(unsigned(character));
            else
                WriteDecoded(character);
        }
    } else {
        for (char byte : bytes)
            WriteCharacter(std::uint8_t(byte));
    }
    const int columns = m_screen.Columns();
    // The column can stand past the last cell, which as a flat index would be the next row's
    // first. On 80 columns, row 2 with column 80 gives 239, not 240.
    const int column = std::min<int>(m_state.cursorColumn, columns - 1);
    m_session.MarkScreenChanged();
    m_session.InvalidateView();
    m_session.MoveCursor(m_state.cursorRow * columns + column);
}

// Looks the function up for the current VT52 or ANSI mode. A function without a sequence gives an
// empty array, which the callers treat as nothing to send.
QByteArray VtFamily::KeySequence(int functionId) const
{
    return m_session.VtKeySequence(functionId, m_state.vt52).value_or(QByteArray());
}

// CR alone goes out when the profile option asks for it, or in a family other than ANSI while
// new-line mode is off. Without the option, the ANSI family sends CR LF whatever the new-line
// mode.
bool VtFamily::EnterSendsCrOnly() const
{
    return (m_session.TerminalOptions() & termopt::SendCrForCrLf)
        || (m_family != kFamilyAnsi && !m_state.newLineMode);
}

// Entry point for mapped keys: ends the selection unless Ctrl is held, then hands the id to
// NvtLineKey or SendKey. Scroll functions must not return to the live screen first, because
// SendKey counts from the current scroll-back position.
int VtFamily::KeyFunction(int functionId)
{
    if (!(m_session.HeldModifiers() & platform::KeyModCtrl))
        m_session.EndSelection();
    if (m_family == kFamilyNvt)
        return NvtLineKey(functionId);
    const bool scrollKey = functionId >= KeyScrollLineUp && functionId <= KeyScrollEnd;
    if (!scrollKey && m_session.ScrollBackLines() != 0)
        m_session.ReturnToLiveScreen();
    return SendKey(functionId);
}

// Tries the id in a fixed order: scroll-back functions, characters, cursor addresses, user-defined
// keys, then the keyboard map. Returns 0 when the id leads to nothing that can be sent.
int VtFamily::SendKey(int functionId)
{
    const int current = m_session.ScrollBackLines();
    const int rows = m_screen.Rows();
    switch (functionId) {
    case KeyScrollLineUp:
        m_session.ScrollBackTo(current + 1);
        return 1;
    case KeyScrollLineDown:
        m_session.ScrollBackTo(current - 1);
        return 1;
    case KeyScrollPageUp:
        m_session.ScrollBackTo(current + rows);
        return 1;
    case KeyScrollPageDown:
        m_session.ScrollBackTo(current - rows);
        return 1;
    case KeyScrollHome:
        m_session.ScrollBackTo(m_screen.ScrollBackLimit());
        return 1;
    case KeyScrollEnd:
        m_session.ScrollBackTo(0);
        return 1;
    default:
        break;
    }

    // Ids up to 255 are character codes themselves: 65 types an A.
    if (functionId >= 0 && functionId <= 255)
        return Character(char16_t(functionId));
    // The id carries a cell address on top of KeyCursorTo, as MouseAction builds it. On 80
    // columns, an offset of 165 is row 2, column 5.
    if (functionId >= KeyCursorTo)
        return SetCursor(functionId - KeyCursorTo);

    if (functionId >= KeyUdk1 && functionId <= KeyUdk20) {
        const std::optional<QByteArray>& defined =
            m_state.userKeys[std::size_t(functionId - KeyUdk1)];
        // No value means the host has not defined the key and the keyboard map decides below. A
        // key defined as empty sends nothing but still counts as handled.
        if (defined) {
            // The host defined these bytes as data: a 0xFF among them is no Telnet command.
            if (!defined->isEmpty())
                SendHostBytes(*defined);
            return 1;
        }
    }

    // Moves the id by the distance between the normal and the application-mode block. This holds
    // as long as both blocks list their keys in the same order.
    if (m_state.cursorKeysApplication && functionId >= KeyCursorDown
        && functionId <= KeyCursorUp)
        functionId += KeyCursorDownApplMode - KeyCursorDown;
    else if (m_state.keypadApplication && functionId >= KeyKeypad0
             && functionId <= KeyKeypadMinus)
        functionId += KeyKeypad0ApplMode - KeyKeypad0;
    // Swapped before the lookup, so the map's Delete sequence goes out and the Backspace echo
    // below no longer applies.
    if (functionId == KeyBackspace
        && (m_session.KeyboardOptions() & kbdopt::DestructiveBackspace))
        functionId = KeyDelete;

    QByteArray sequence = KeySequence(functionId);
    if (sequence.isEmpty())
        return 0;
    // Just an Enter mapped to exactly CR LF is cut to CR; another mapping goes out as it stands.
    if (functionId == KeyEnter && sequence == "\r\n" && EnterSendsCrOnly())
        sequence.truncate(1);

    // A single byte below 0x80 counts as a typed character and is echoed as itself.
    if (sequence.size() == 1 && std::uint8_t(sequence[0]) < 0x80) {
        SendTypedBytes(sequence);
        return 1;
    }
    m_session.SendToHost(reinterpret_cast<const std::uint8_t*>(sequence.constData()),
                         int(sequence.size()));
    // The sequence itself is not echoed; these three keys get an echo of their effect instead.
    // Backspace steps back, overwrites with a blank and steps back again.
    if (m_session.LocalEcho()) {
        if (functionId == KeyBackspace)
            Echo(QByteArrayLiteral("\b \b"));
        else if (functionId == KeyEnter)
            Echo(QByteArrayLiteral("\r\n"));
        else if (functionId == KeyTab)
            Echo(QByteArrayLiteral("\t"));
    }
    return 1;
}

// Takes cell coordinates and returns 1 whatever the action did. A cursor move is packed into one
// function id and goes through KeyFunction to SetCursor.
int VtFamily::MouseAction(int functionId, int column, int row)
{
    switch (functionId) {
    case KeyCursorMove:
        KeyFunction(KeyCursorTo + row * m_screen.Columns() + column);
        break;
    case KeyHotspot:
        if (!m_session.OpenHotspot(column, row))
            m_session.Alert(platform::MB_ICONEXCLAMATION);
        break;
    case KeyEditSelectWord:
        m_session.SelectWordAt(column, row);
        break;
    default:
        m_session.RunKeyFunction(functionId);
        break;
    }
    m_session.FlushOutput();
    return 1;
}

void VtFamily::Paste(const QString& text)
{
    // Every line end of the text (LF, CR LF or CR alone) goes as one Enter: CR, or CR LF where
    // Enter sends both.
    const QByteArray enter =
        EnterSendsCrOnly() ? QByteArrayLiteral("\r") : QByteArrayLiteral("\r\n");
    const unsigned codePage = unsigned(m_session.AnsiCodePage());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (end == text.size()) {
            // The last piece has no line end, so no Enter follows it. Text that closes with a line
            // end leaves the loop before it gets here.
            SendTypedBytes(WideToMultiByte(text.mid(start), codePage));
            break;
        }
        // An empty line still sends its Enter. For "a", CR LF, LF, "b" the host gets a with Enter,
        // a lone Enter, then b.
        SendTypedBytes(WideToMultiByte(text.mid(start, end - start), codePage) + enter);
        start = end + 1;
        // Skips the LF of a CR LF pair, which would otherwise count as a second line end.
        if (text[end] == u'\r' && start < text.size() && text[start] == u'\n')
            ++start;
    }
}

// Moves the host's cursor by sending cursor keys, rows first and then columns. The position in
// m_state is read but not changed here.
int VtFamily::SetCursor(int address)
{
    const int columns = m_screen.Columns();
    const int rows = m_screen.Rows();
    if (columns <= 0 || rows <= 0)
        return 0;
    address = std::clamp(address, 0, rows * columns - 1);
    // On 80 columns, address 165 is row 2, column 5; from row 4, column 3 that takes two Up and
    // two Right.
    const int targetRow = address / columns;
    const int targetColumn = address % columns;
    const int row = m_state.cursorRow;
    const int column = std::min<int>(m_state.cursorColumn, columns - 1);

    // Each step is the cursor key's function (its application-mode one while that mode is on).
    const auto append = [this](int functionId, int times) {
        // No distance is a success without a lookup, so a direction that is not needed may lack a
        // sequence.
        if (times <= 0)
            return true;
        if (m_state.cursorKeysApplication)
            functionId += KeyCursorDownApplMode - KeyCursorDown;
        const QByteArray sequence = KeySequence(functionId);
        if (sequence.isEmpty())
            return false;
        // The steps are gathered in the session's output and flushed together once both directions
        // are done.
        for (int i = 0; i < times; ++i)
            m_session.AppendOutput(reinterpret_cast<const std::uint8_t*>(sequence.constData()),
                                   int(sequence.size()));
        return true;
    };
    const bool moved =
        append(targetRow > row ? KeyCursorDown : KeyCursorUp, std::abs(targetRow - row))
        && append(targetColumn > column ? KeyCursorRight : KeyCursorLeft,
                  std::abs(targetColumn - column));
    m_session.FlushOutput();
    return moved ? 1 : 0;
}

// Handles just Backspace, Enter and Tab, recognised by the ids of the configured family; another
// id returns 0.
int VtFamily::NvtLineKey(int functionId)
{
    const std::optional<LineKeys> keys = LineKeysOf(TerminalFamily(m_session.ConfiguredFamily()));
    if (!keys)
        return 0;
    if (functionId == keys->backspace) {
        SendTypedBytes(QByteArrayLiteral("\b"));
        // The typed BS echoed moved back; the blank and BS erase what stood there.
        if (m_session.LocalEcho())
            Echo(QByteArrayLiteral(" \b"));
        return 1;
    }
    if (functionId == keys->enter) {
        // Enter does not pass through SendTypedBytes, so it leaves the scroll-back itself. Its
        // echo is CR LF even when CR alone was sent, so the local cursor still reaches a new line.
        if (m_session.ScrollBackLines() != 0)
            m_session.ReturnToLiveScreen();
        // In binary mode the host's terminal takes CR LF as two line ends: CR alone, as the
        // character families send Enter.
        const bool crOnly =
            (m_session.TerminalOptions() & termopt::SendCrForCrLf) || m_session.SendsBinary();
        const QByteArray bytes = crOnly
            ? QByteArrayLiteral("\r")
            : QByteArrayLiteral("\r\n");
        m_session.SendToHost(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             int(bytes.size()));
        if (m_session.LocalEcho())
            Echo(QByteArrayLiteral("\r\n"));
        return 1;
    }
    if (functionId == keys->tab) {
        SendTypedBytes(QByteArrayLiteral("\t"));
        return 1;
    }
    return 0;
}
