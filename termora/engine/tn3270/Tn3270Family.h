#pragma once
// Tn3270Family: the 3270 display family (3278, 3279) of one session, host to terminal.
//
// Data flow: the Telnet layer gathers a record up to IAC EOR and the session hands it to
// ProcessRecord. With TN3270E the record starts with a 5-byte header (RFC 2355), which decides
// whether the rest is 3270 data, a BIND image or an UNBIND. The 3270 data starts with a command:
// the writes carry a write control character and orders that build fields and characters in the
// session's cell buffer; Write Structured Field carries queries and the outbound 3270DS. Answers
// (query replies, TN3270E responses, the error record) go into the session's output buffer and
// leave with its next flush.
//
// Host data is outside input: every operand, count, length and address is checked against the
// record and the screen. An order whose operands run past the record ends the write without a
// positive response (as an address that cannot be decoded does); a structured field whose
// length is 1 to 3 or runs past the record ends the chain. Each byte of a record is looked at a
// bounded number of times, so no record can make the parser loop.
//
// The cell bytes: character (EBCDIC), field attribute (0 = none, else the attribute with 0x40
// set), then validation, outlining, transparency, highlighting, character set, foreground,
// background, the graphic-escape marker and input control (ScreenCell's order).
//
// GUI thread only.

#include "termora/engine/KeyTableRow.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "termora/engine/filetransfer/TransferTerminal.h"
#include "termora/engine/printer/PrintJobSink.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/engine/tn3270/Tn3270State.h"
#include "termora/model/KeyFunctionIds.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

class ScreenPainter;
class RecordReader;
class ScreenRenderer;
class SessionServices;
struct HllRequestArea;
struct ScreenCell;

class Tn3270Family : public TransferTerminal
{
public:
    explicit Tn3270Family(SessionServices& session) : m_session(session) {}

    // The state of a fresh personality: sizes from the profile, the cell buffer sized for the
    // alternate screen and cleared, keyboard unlocked, no BIND image, send sequence 0; attached to
    // the session's file transfer. A printer (3287) prints what the host sends.
    void Install(bool printer = false);
    // Drops the BIND image and the reply mode; ends a running file transfer and detaches from it.
    void Remove();

    // One record as the Telnet layer delivers it (escapes removed, IAC EOR not included). The
    // write's result: 0 when nothing was processed or a write ended on an error, else 1.
    int ProcessRecord(int length, const std::uint8_t* bytes);

    // A TN3270E header into the output buffer; its length (5 to 7 with 0xFF doubled), or 0
    // without TN3270E. The sequence number is the last received one for RESPONSE, the send
    // sequence for 3270-DATA (advanced when RESPONSES was agreed) and 0 otherwise.
    int SendHeader3270E(std::uint8_t dataType, std::uint8_t responseFlag);
    // The positive response when the host asked for it (TN3270E, ALWAYS-RESPONSE, RESPONSES).
    void SendPositiveResponse();
    // Without TN3270E the error record with the code's sense bytes; with TN3270E the negative
    // response when the host asked for responses and RESPONSES was agreed.
    void SendNegativeResponse(int code);
    // A data-stream error: error number stored, keyboard locked with a program check, negative
    // response (code 0 for 401, 2 otherwise).
    void RejectCommand(int error);
    // A write that stopped at an order it cannot carry out: a printer answers with an operation
    // check (the record is not printed), a TN3270E display with the negative response (operation
    // check) when the host asked for one. Every record is answered once at most: the first answer
    // of a record stands.
    void RefuseWrite();
    // The debug trace line of a command, order or structured field (only while tracing): its row's
    // name and reference, "3270 order SBA (3270 data stream, orders)"; with a reason, dropped:
    // "3270 order SBA dropped, cut short (3270 data stream, orders)"; a code without a row is
    // dropped by its number, "3270 command 42 dropped".
    void TraceCode(const char* kind, const tn3270::CodeName* row, std::uint8_t code,
                   const char* dropped = nullptr);

    // Below 4096 the two 12-bit code bytes, from 4096 on the 14-bit binary form.
    static void EncodeAddress(int address, std::uint8_t out[2]);
    // The address of two address bytes. One past the screen grows it (32x80, 43x80, 27x132);
    // past 27x132 the command is rejected with 402 and -1 returned.
    int DecodeAddress(std::uint8_t first, std::uint8_t second);
    // The two encoded bytes into the output buffer, each 0xFF doubled.
    void AppendCursorAddress(int address);

    // Screen size rows x columns; with clear the whole buffer is cleared as well.
    void SetScreenSize(int rows, int columns, bool clear);
    // Zeroes every cell; cursor, buffer address and SSCP-LU input to 0; reply mode to field mode.
    void ClearScreen();

    // The field attribute governing an address (the address itself when it is one, else the
    // nearest one before it with wrap-around); -1 on an unformatted screen or one past the buffer.
    int FindFieldAttribute(int address) const;
    // The first field attribute at or after an address with wrap-around; -1 when none.
    int FindNextFieldAttribute(int address) const;
    // 0xFF when the cell is itself an attribute, 0x40 on an unformatted screen, else the
    // governing attribute byte; the address is first wrapped into the screen.
    int GetFieldAttribute(int address) const;
    bool IsFieldAttribute(int address) const override;
    void SetModified(int address);
    void ResetModified(int address);

    // Send unit and screen sizes from the BIND image (the profile's without one); the screen is
    // cleared to the default size and the keyboard restored.
    void ApplyBindImage();
    // Keyboard restored, unprotected cells nulled, MDT bits reset, cursor to the first
    // unprotected position; 1.
    int EraseAllUnprotected();
    // Nulls into every unprotected cell, MDT bits reset, cursor to the first unprotected
    // position (address 0 when there is none, or on an unformatted screen after clearing it).
    void EraseInput();

    // In double-byte mode: -1 a shift-out cell, -2 a shift-in cell, 1 and 2 the first and second
    // half of a double-byte character, else 0. A cell is double-byte when, walking back within its
    // field, a shift-out comes before any shift-in, or it lies in a run of double-byte character
    // set cells, or its field has the double-byte character set.
    int DbcsCellKind(int address) const;

    // ---- Text of the screen, for copy, scripts, DDE and WinHLLAPI (Tn3270FamilyText.cpp) ----

    // Text flags of GetTextAt and GetText: the common ones (ScreenTextFlags.h) and the 3270's own.
    enum TextFlag : int {
        TextWrapToField = screentext::kStopAtField, // wrap at the screen end, stop at the next
                                                    // field attribute
        TextAttributeAsTab = screentext::kAttributeAsTab,
        TextCompressBlanks = screentext::kCompressBlanks,
        TextShowNonDisplay = screentext::kShowNonDisplay,
        TextColourBytes = screentext::k3270ColourWords,     // with TextAttributeWords: colours
        TextAttributeWords = screentext::k3270AttributeWords, // an attribute word a cell
        TextAttributeBytes = screentext::kAttributeBytes,
    };
    // The text of `count` cells from the address, appended to `text`; the count of characters
    // appended. With TextAttributeWords, `count` counts both words of each cell (two per cell).
    // `currentAttribute` (in and out) decides which cells are non-display: 0 starts with the
    // attribute governing the address (0x40 on an unformatted screen); each attribute passed
    // replaces it. An address outside the screen gives no text.
    int GetTextAt(int address, int count, QString& text, int& currentAttribute, int flags) const;
    // The text of the rectangle's rows, each read as GetTextAt reads it (the rectangle is clipped
    // to the screen), each row followed by CR LF when asked; a non-null `statusText` follows as 80
    // characters (cut or filled with blanks), with CR LF when asked. The count appended.
    int GetText(int left, int top, int width, int height, QString& text, int flags, bool lineEnds,
                const QString* statusText) const;
    // The character of a graphic-escape code without a font to ask: the fallback byte (a letter, a
    // symbol, or a line-drawing code below 0x20 or a digit 0x30 to 0x34) unless it is a blank,
    // else the character the graphic-escape set shows. Codes below 0x40 give a blank.
    static char16_t MapGraphicEscape(std::uint8_t code);

    // In double-byte mode, for a cell of a field (not the attribute): "MIXED" when the field
    // allows SO/SI creation ("MIXED (SO)" or "MIXED (SI)" on a shift cell), "DBCS" when the field
    // or the cell has the double-byte character set, "MIXED" when some cell of the field has it;
    // empty otherwise and outside double-byte mode.
    QString StatusText(int address) const;

    // ---- How a cell is drawn (Tn3270FamilyCells.cpp) ----

    // Entries of the 3270 colour table.
    enum ColourEntry : int {
        ColourUniform = 0,
        ColourUnprotectedNormal = 2,
        ColourUnprotectedHigh = 3,
        ColourProtectedNormal = 4,
        ColourProtectedHigh = 5,
        ColourAttributeCharacter = 6,
        Colour3279Default = 7,
    };
    // The drawing flags (drawflag::, termora/engine/screen/DrawFlags.h; ColumnSeparator marks
    // unprotected fields when TerminalOptions asks for it) and colours of a cell. Colours are colour-table entries: the foreground
    // is `foregroundEntry`'s foreground colour (its background colour when
    // `foregroundFromBackground`), the background `backgroundEntry`'s background colour (its
    // foreground colour when `backgroundFromForeground`, as a background code asks).
    struct CellLook
    {
        int flags = 0;
        int foregroundEntry = ColourUnprotectedNormal;
        bool foregroundFromBackground = false;
        int backgroundEntry = ColourUnprotectedNormal;
        bool backgroundFromForeground = false;
        // The cell blinks and blinking is not shown as reverse: the view has to run blink passes.
        bool blinkPresent = false;
    };
    // The look of the cell at `cellAddress` under the field attribute at `attributeAddress` (-1
    // for none). `model3279` selects the colour rules of the 3279; `displayOptions` 0x80 shows
    // blinking as reversed video.
    CellLook GetCellAttributes(int attributeAddress, int cellAddress, bool model3279,
                               std::uint32_t displayOptions) const;

    // ---- WinHLLAPI (Tn3270FamilyHllapi.cpp) ----

    // The WinHLLAPI functions the 3270 family answers itself (14, 15, 31, 32, 33); the return
    // code, 10 for any other function.
    int HllapiFunction(int function, HllRequestArea& request);
    // Stores `length` bytes of ANSI text (with parameter flag 0x400000 an attribute byte, which
    // is skipped, before each character) as host codes from the address on, wrapping, up to the
    // next field attribute; sets the field's MDT. The count of source bytes used.
    int TypeString(const std::uint8_t* data, int length, int address, std::uint32_t parameters);
    // The field an option pair names: "T" or " " the address's field, "N" the next attribute
    // after the address, "P" the previous field's attribute; the second character "P" only
    // protected fields, "U" only unprotected ones, " " any. The attribute address, or -1.
    int FindField(int address, char first, char second) const;

    // ---- Painting, field tooltips and selection erase (Tn3270FamilyPaint.cpp) ----

    // The Paint slot, inside a paint or print pass of the renderer: every cell in row order
    // through DrawCellRun (DrawLineGraphics for line-drawing graphic-escape cells), then the
    // pending run; field attribute cells as blanks in the attribute character's colours, or with
    // DisplayOptions ShowAttributes as "@" with the field's tooltip (not when printing). A blink
    // pass draws only the blinking cells. Afterwards the alarm the last write asked for sounds
    // once. `model3279` selects the colours of the 3279.
    void Paint(ScreenRenderer& renderer, bool model3279);
    // Cells changed outside a paint (typing): nothing is drawn here; the screen is marked
    // changed and the session notified, so that the DDE advise goes out and the view repaints
    // them from the cell buffer.
    void DrawCells(int start, int attributeAddress, int count);
    // The tooltip of a field attribute cell at the row and column (0-based): "row, column, "
    // (1-based) and the field's properties.
    static QString FieldInfoText(int row, int column, const ScreenCell& attributeCell);
    // The character a graphic-escape code is drawn with: the graphic-escape set's character when
    // it has one and the painter's selected font a glyph for it, else the fallback byte (a letter,
    // a symbol, or a line-drawing code below 0x20 or a digit). Codes below 0x40 give a blank.
    static char16_t MapGraphicEscape(std::uint8_t code, ScreenPainter& painter);
    // The EraseSelection slot: after an undo snapshot, the selected cells of unprotected fields
    // (attribute cells excluded) become blanks and their fields' MDT is set.
    void EraseSelection();
    // -- end of painting --

    // ---- Keyboard, host answers (Read Buffer, Read Modified) and paste (Tn3270FamilyKeys.cpp,
    // Tn3270FamilyTyping.cpp, Tn3270FamilyRead.cpp, Tn3270FamilyPaste.cpp) ----

    // The 3270 key functions by id, and those the families share (termora/model/KeyFunctionIds.h).
    using KeyId = keys3270::KeyId;
    using enum keys3270::KeyId;
    using enum keysshared::KeyId;

    // The KeyFunction slot: NVT line mode, the attention-type keys (which first empty the
    // type-ahead ring), then the key now or into the type-ahead ring while the keyboard is locked.
    void KeyFunction(int functionId);
    // Runs a key function now; 1 when the id is one of the family's, else 0.
    int DispatchKey(int functionId);
    // The Character slot: types a character at the cursor by the field's rules; 1 when typed.
    int TypeChar(char16_t character);
    // The MouseAction slot: a key function at a cell the mouse names.
    int MouseAction(int functionId, int column, int row);
    // The SetCursor slot: the address wrapped into the screen; with `updateDisplay` the caret and
    // the status line follow.
    int SetCursor(int address, bool updateDisplay);
    // The cursor moved by a signed amount with wrap-around, without a display update.
    void MoveCursorBy(int amount);

    // Inbound records. Read Modified: AID, cursor address and, for each modified field, SBA and
    // (with data) its characters; key-initiated it locks the keyboard until the host answers.
    void ReadModified(std::uint8_t aid, bool hostInitiated, bool withData);
    // Read Buffer: AID, cursor address and every cell, fields as SF or SFE orders.
    void ReadBuffer(std::uint8_t aid);
    // The short read of PA keys and Clear: the AID alone; locks the keyboard.
    void SendShortRead(std::uint8_t aid);

    // The keyboard lock. InhibitKeyboard always sounds the keyboard alert and locks only when
    // forced or KeyboardOptions asks operator errors to lock; otherwise the reason is shown as
    // the refused key's (Tn3270State::refusedReason) until the next key. RestoreKeyboard (the host's answer)
    // unlocks unless a data-stream error waits for Reset; ResetKeyboard is the Reset key.
    void InhibitKeyboard(KeyboardLockReason reason, bool force);
    // A new key: the last refused key's indicator goes.
    void ClearRefusal();
    void RestoreKeyboard();
    void ResetKeyboard();
    bool KeyboardLocked() const { return m_state.lockReason != KeyboardLockReason::NotLocked; }

    // Shifts the cells after the address one to the left up to the next field attribute
    // (`wholeField`) or the end of the row, a null into the freed cell, MDT set; the last address
    // shifted.
    int DeleteChar(int address, bool wholeField);

    // The PasteText slot: the text typed by the paste mode of EditOptions.
    void Paste(const QString& text);
    // -- end of keyboard --

    int ScreenSize() const override;

    // ---- The session's file transfer runs on this display (Tn3270FamilyTransfer.cpp) ----
    std::uint8_t CellCode(int address) const override;
    void SetCellCode(int address, std::uint8_t code) override;
    void AddAttributeBits(int address, std::uint8_t bits) override;
    bool TypeCharacter(char16_t character) override;
    void SendAid(std::uint8_t aid) override;
    void SendClear() override;
    void ResetAndClear() override;
    void SendDftRecord(const QByteArray& bytesAfterAid) override;
    void LockForTransfer() override;
    void UnlockAfterTransfer() override;
    void ShowScreen() override;
    // -- end of file transfer --

    Tn3270State& State() { return m_state; }
    const Tn3270State& State() const { return m_state; }

private:
    // The current attributes a write gives its characters (cell bytes 2 to 10).
    struct CharacterAttributes
    {
        std::uint8_t bytes[9] {};
    };

    int ProcessRecordData(int length, const std::uint8_t* bytes);
    // ---- The 3287 printer (Tn3270FamilyPrinter.cpp) ----
    // SCS data into the print job, answered as the block was stored or not.
    void PrintScs(const std::uint8_t* bytes, int length);
    // An LU3 print of the buffer when the WCC has the start-print bit; false when the print could
    // not be stored. The record's answer is AnswerPrint's.
    bool PrintBuffer(std::uint8_t wcc);
    // The printer's one answer to a record: positive when all of it was stored, else intervention
    // required, or with `malformed` an operation check.
    void AnswerPrint(bool stored, bool malformed = false);
    // 0x0200 positive; any other code negative (plain TN3270: the 01 6C D9 record with the code).
    void SendPrinterResponse(std::uint16_t code);
    // -- end of printer --
    // One row of the command table: the code (local and remote codes have a row each), the name
    // and reference of its trace line, and the handler, which takes the record from the command
    // byte and gives ProcessRecord's result.
    struct Command
    {
        tn3270::CodeName id;
        int (Tn3270Family::*run)(const std::uint8_t* bytes, int length);
    };
    static const std::array<Command, 15> kCommands;
    // The command's row runs it; a code without a row is rejected.
    int ProcessCommand(const std::uint8_t* bytes, int length);
    // The commands' handlers (a write is answered positively when it ran to its end).
    int WriteCommand(const std::uint8_t* bytes, int length);
    int EraseWriteCommand(const std::uint8_t* bytes, int length);
    int EraseWriteAlternateCommand(const std::uint8_t* bytes, int length);
    int ReadBufferCommand(const std::uint8_t* bytes, int length);
    int ReadModifiedCommand(const std::uint8_t* bytes, int length);
    int EraseAllUnprotectedCommand(const std::uint8_t* bytes, int length);

    // ---- The write and its orders (Tn3270FamilyOrders.cpp) ----
    // A write from its command byte: the write control character, then orders and characters.
    int Write(const std::uint8_t* bytes, int length);
    // A write under way (its reader, control character, current attributes).
    struct WriteState;
    // One row of the order table: the order's code, the name and reference of its trace line,
    // and the handler, which takes the operands after the order byte and gives null when the
    // order was carried out, else why the write stops there.
    struct Order
    {
        tn3270::CodeName id;
        const char* (Tn3270Family::*run)(WriteState& write);
    };
    static const std::array<Order, 11> kOrders;
    // The order's row, or null for a character.
    static const Order* FindOrder(std::uint8_t code);
    // The orders' handlers, each named after its order.
    const char* ProgramTabOrder(WriteState& write);
    const char* GraphicEscapeOrder(WriteState& write);
    const char* SetBufferAddressOrder(WriteState& write);
    const char* EraseUnprotectedOrder(WriteState& write);
    const char* InsertCursorOrder(WriteState& write);
    const char* EndOfMediumOrder(WriteState& write);
    const char* StartFieldOrder(WriteState& write);
    const char* SetAttributeOrder(WriteState& write);
    const char* StartFieldExtendedOrder(WriteState& write);
    const char* ModifyFieldOrder(WriteState& write);
    const char* RepeatToAddressOrder(WriteState& write);
    // What Start Field Extended (a new field attribute) and Modify Field share: the attribute
    // pairs.
    const char* FieldAttributePairs(WriteState& write, bool modify);
    // The characters from the reader's position up to the next order.
    void WriteCharacters(WriteState& write);
    // A buffer address from the reader, decoded as DecodeAddress decodes it.
    int ReadAddress(RecordReader& reader);
    // An order that cannot be carried out ends the write (traced as dropped, with the reason):
    // what was written so far stays and shows, and the host hears that its record was not
    // processed whole (a printer prints nothing of it). 0.
    int StopWrite(const tn3270::CodeName& order, const char* reason);
    // A write that ran to its end: a printer prints and answers; a display restores the keyboard
    // as the control character asks, shows and logs the screen, sounds the alarm; a file
    // transfer takes the write. Write's result.
    int EndWrite(std::uint8_t wcc, int length, bool printed);
    // Applies one extended attribute pair to cell bytes 1 to 10 (type 0xC0 sets the attribute).
    static void ApplyAttributePair(std::uint8_t type, std::uint8_t value, std::uint8_t* cellBytes);
    // -- end of the write --

    // ---- Write Structured Field (Tn3270FamilyStructuredFields.cpp) ----
    int ProcessStructuredFields(const std::uint8_t* bytes, int length);
    // Why a structured field (of a length that fits the record) is dropped, or null when it is
    // handled: the one place its checks are made.
    const char* StructuredFieldDropped(const std::uint8_t* field, int length) const;
    // Query and Query List answers; false when there is no reply set (negative response sent).
    bool AnswerQuery(const std::uint8_t* field, int length, bool& responded);
    void SendReply(std::span<const std::uint8_t> reply, int slot);
    // -- end of Write Structured Field --

    void EndOutputRecord();
    // The cell of a character written with the attributes (graphic escape: the loaded-set mark).
    static ScreenCell CharacterCell(std::uint8_t character, const CharacterAttributes& attributes,
                                    bool graphicEscape);
    void PutCharacter(int address, std::uint8_t character, const CharacterAttributes& attributes,
                      bool graphicEscape);
    // A double-byte character into the cell at the address and the next one (with wrap-around),
    // both with the attributes; the characters go in through the session's PutChar.
    void PutDoubleByteCharacter(int address, std::uint8_t high, std::uint8_t low,
                                const CharacterAttributes& attributes, bool graphicEscape);
    void Advance();
    std::span<ScreenCell> Cells();
    bool Tn3270EOn() const;
    bool ResponsesAgreed() const;
    // The TN3270E header's data type in the current state; true when the 3270 data after it is
    // to be processed.
    bool ProcessHeader(const std::uint8_t* data, int length);

    // ---- painting's private members ----
    // -- end of painting's private members --
    // ---- keyboard's private members ----
    // The key table: a row per key function or run of them (KeyTableRow.h).
    using Key = KeyTableRow<Tn3270Family>;
    static const std::array<Key, 37> kKeys;
    // The key functions with rules of their own (Tn3270FamilyKeys.cpp).
    // Cursor Right from an address: a double-byte character is passed whole.
    void CursorRight(int from);
    void SwitchInsertMode(bool on, int cursor);
    void DupKey(int cursor);
    void ClearKey(int cursor);
    void TestRequest();
    void Tab(bool updateDisplay);
    void Backtab();
    void Backspace();
    void Delete();
    void EraseEof();
    void WordDelete();
    void CursorSelect();
    void Enter();
    void Home();
    void Newline();
    void FieldEnd();
    void WordLeft(bool any);
    void WordRight(bool any);
    // Attn and SysReq: the hex text of the profile or the application, else the default. False
    // when a key text was set but is not hexadecimal (the default went instead).
    bool SendAttentionBytes(bool sysReq);
    // Tells the user that the key text is not hexadecimal. Last in a key function: the message
    // box runs the event loop, where the session may be closed.
    void ReportInvalidAttentionText(bool sysReq);
    void Attention();
    void SysRequest();
    // Selects within the row from the field's first character (or the cell) to the cell before
    // the next attribute; false on an attribute cell.
    bool SelectField(int column, int row, bool toEnd);
    // NVT line mode (TN3270E state 4): keys and characters edit the line the host gets at Enter.
    void NvtLineKey(int functionId);
    int NvtLineChar(char16_t character);
    // Typing (Tn3270FamilyTyping.cpp): single-byte and double-byte typing at the cursor (cursor
    // checks done); 1 when typed.
    int PlaceSingleByte(std::uint8_t code, int field);
    // The address of the field attribute that rules the cursor's cell (-1 on an unformatted
    // screen). Typed characters create no field, so while nothing else changed the screen the
    // field found for the previous character holds for the cell after it: a run of typing looks
    // the field up once, not once per character.
    int CursorField(int cursor) const;
    int PlaceDoubleByte(std::uint16_t code, int kind, bool fieldDbcs);
    // Makes room for `count` cells at the address in insert mode (shift right within the field);
    // false when the field has no room.
    bool InsertRoom(int address, int count);
    // After typing: auto-skip over attributes and the cursor placed.
    void AfterTyping(int next);
    // Whether the cell lies in an unprotected field and is not an attribute.
    bool IsUnprotectedCell(int address) const;
    // Where the address's field ends: the next field attribute after it, or -1 on an
    // unformatted screen.
    int FieldLimit(int address) const;
    // What both inbound records of an AID share: lock, insert mode, response clock.
    bool StartAid(std::uint8_t aid, bool hostInitiated);
    // One character of a Read Modified or Read Buffer: 0x08 first for a graphic escape.
    void AppendCharacter(const ScreenCell& cell);
    // SA orders before a character in character reply mode when its attributes changed.
    void AppendSetAttributes(const ScreenCell& cell, ScreenCell& last);
    bool CharacterReplyMode() const;
    bool ExtendedReplyMode() const;
    void EndAnswer();

    // Paste (Tn3270FamilyPaste.cpp): one character typed at the cursor through the session's key
    // path; false when refused.
    bool PasteCharacter(char16_t character, int& highest);

    // The text typed in NVT line mode, one byte per character.
    QByteArray m_nvtLine;
    // A paste types: cells are not repainted per character.
    bool m_pasting = false;
    // The field of the cell the last typed character left the cursor on, valid while the
    // session's screen change count stays `changes`.
    struct TypingField
    {
        bool known = false;
        std::uint64_t changes = 0;
        int size = 0;
        int cursor = -1;
        int field = -1;
    };
    TypingField m_typingField;
    // -- end of keyboard's private members --

    SessionServices& m_session;
    Tn3270State m_state;
};
