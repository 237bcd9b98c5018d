#pragma once
// The state of the character families (NVT, ANSI, VT100, VT220): the byte machine, the cursor and
// scroll region, renditions and colours, character sets, modes, tab stops, the printer buffers and
// the user-defined keys. Rows and columns are 0-based. The values given here are those of a full
// reset where one exists.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct VtState
{
    // The byte machine's states.
    enum ParseState : std::uint8_t {
        Ground = 0,
        PrinterController = 1,   // bytes go to the printer-controller buffer
        PrinterEscape = 2,       // ESC (or CSI) seen inside the printer controller
        Escape = 3,              // the byte after ESC
        ControlSequence = 4,     // a parameter list
        ParameterBytes = 5,      // a fixed count of raw parameter bytes
        ControlString = 6,       // a DCS or OSC string
        Multibyte = 7,           // the rest of a multibyte character
    };

    // Rendition bits (a written cell's attribute byte keeps the line attribute bits 0x30).
    enum Rendition : std::uint8_t {
        Blink = 0x01,
        Reverse = 0x02,
        Underline = 0x04,
        Invisible = 0x08,
        Protected = 0x40, // DECSCA
        Bold = 0x80,
    };
    // Line attributes in a cell's attribute byte.
    enum LineAttribute : std::uint8_t {
        LineMask = 0x30,
        DoubleWidth = 0x10,
        DoubleHeightBottom = 0x20,
        DoubleHeightTop = 0x30,
    };

    static constexpr int kMaxParameters = 32;
    // The longest DCS or OSC string taken (a longer one is dropped whole), and the most bytes the
    // printer-controller and auto-print buffers hold (the rest is dropped): as the Telnet record.
    static constexpr int kStringLimit = 1 << 20;
    static constexpr int kUserKeys = 20;
    // Colour-scheme rows the personality uses.
    static constexpr std::uint8_t kDefaultForeground = 2;
    static constexpr std::uint8_t kDefaultBackground = 0;

    // ---- Byte machine ----
    ParseState parseState = Ground;
    std::array<std::int16_t, kMaxParameters> parameters{};
    // The parameter being collected; parameters beyond the list are dropped (never stored).
    int parameterIndex = 0;
    // The characters after ESC collected so far (intermediates and final; digits and ';' not).
    QByteArray sequence;
    // Every character after ESC as received (the printer controller passes it on).
    QByteArray rawSequence;
    // A DCS or OSC string being collected.
    QByteArray controlString;
    // The command-table row found for the current sequence (index into the active table), or -1.
    int matchedRow = -1;
    // The raw parameter bytes the matched row takes (1 or 2), 0xFFFF for a parameter list.
    std::uint16_t matchedCount = 0;
    // The byte last written as a character (REP); ESC after every control sequence.
    std::uint8_t lastGraphic = 0;
    // A multibyte character being assembled.
    std::array<std::uint8_t, 4> multibyte{};
    int multibyteLength = 0;
    int multibyteCount = 0;

    // ---- Cursor and region ----
    // The column may equal the column count (pending wrap) after the last column was written.
    std::int16_t cursorRow = 0;
    std::int16_t cursorColumn = 0;
    std::int16_t topMargin = 0;
    std::int16_t bottomMargin = 23;

    // ---- Renditions and colours ----
    std::uint8_t rendition = 0;
    std::uint8_t foreground = kDefaultForeground;
    std::uint8_t background = kDefaultBackground;
    std::uint8_t defaultForeground = kDefaultForeground;
    std::uint8_t defaultBackground = kDefaultBackground;

    // ---- Character sets ----
    // G0-G3: '0' DEC special graphics, '1' upper half, '2' special graphics (alternate),
    // 'A' United Kingdom, 'B' ASCII.
    std::array<char, 4> designators{{'B', '1', 'B', '1'}};
    std::uint8_t gl = 0;
    std::uint8_t gr = 1;
    // A pending single shift: 0 none, 2 or 3.
    std::uint8_t singleShift = 0;
    // 0 VT100, 1 VT200 with 7-bit controls, 2 VT200 with 8-bit controls (DECSCL).
    std::uint8_t conformanceLevel = 0;
    // The ANSI family's font mode (SGR 10, 11, 12): 0 primary, 1 and 2 the alternates.
    std::uint8_t ansiFontMode = 0;

    // ---- Modes ----
    bool autowrap = false;          // DECAWM
    bool originMode = false;        // DECOM
    bool insertMode = false;        // IRM (the session's insert mode follows it)
    bool newLineMode = false;       // LNM
    bool cursorKeysApplication = false; // DECCKM
    bool keypadApplication = false; // DECKPAM
    bool vt52 = false;              // not DECANM
    bool reverseScreen = false;     // DECSCNM
    bool cursorVisible = true;      // DECTCEM
    bool autoRepeat = true;         // DECARM
    bool allow132 = true;           // mode 40
    bool keyboardLocked = false;    // KAM

    // ---- Saved cursor (DECSC / DECRC; CSI s and u use the position only) ----
    struct Saved
    {
        std::int16_t row = 0;
        std::int16_t column = 0;
        std::uint8_t rendition = 0;
        std::uint8_t foreground = kDefaultForeground;
        std::uint8_t background = kDefaultBackground;
        std::uint8_t defaultForeground = kDefaultForeground;
        std::uint8_t defaultBackground = kDefaultBackground;
        std::uint8_t gl = 0;
        std::uint8_t gr = 1;
        std::array<char, 4> designators{{'B', '1', 'B', '1'}};
    };
    Saved saved;

    // ---- Tab stops (sorted columns; none after a reset) ----
    std::vector<std::int16_t> tabStops;

    // ---- Printing ----
    // The printer-controller and auto-print buffers exist from their switch-on sequence until
    // their data has been handed to printing after they were switched off.
    std::optional<QByteArray> printerBuffer;
    bool printerControllerOn = false;
    bool escapePassed = false;
    std::optional<QByteArray> autoPrintBuffer;
    bool autoPrintOn = false;

    // ---- User-defined keys UDK1-UDK20 (DECUDK); an empty entry sends nothing ----
    std::array<std::optional<QByteArray>, kUserKeys> userKeys;
};
