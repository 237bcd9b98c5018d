#pragma once
// Tn5250Family: the 5250 display (32) and printer (34) families of one session, host to terminal.
//
// Data flow: the Telnet layer gathers a record up to IAC EOR and the session hands it to
// ProcessRecord. Each record is a GDS record (RFC 1205 / RFC 4777): a 10-byte header whose
// operation code decides what follows. Display records carry commands (escape 0x04 and a command
// code); Write To Display carries orders that write characters and attribute bytes into the
// session's cell buffer (only the character byte of each cell) and define the input fields of the
// format table. Answers (read answers, Save Screen, the query reply, negative responses) are
// records built with BeginRecord / AppendRecordBytes / SendRecord and sent at once.
//
// Host data is outside input: every length, row/column address and field number is checked
// against the record, the screen and the format table. A fault ends the record with one negative
// response; what was written before it stays.
//
// GUI thread only.

#include "termora/engine/KeyTableRow.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "termora/engine/tn5250/Tn5250State.h"
#include "termora/model/KeyFunctionIds.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class RecordReader;
class ScreenRenderer;
class SessionServices;
struct HllRequestArea;

class Tn5250Family
{
public:
    explicit Tn5250Family(SessionServices& session) : m_session(session) {}

    // A fresh personality: the cell buffer for the alternate screen, nulled; keyboard state
    // power-on; attribute 0x20 at address 0, cursor at 1 and one field over the rest of the screen.
    void Install(bool printer);
    // Drops the format tables, the error-line save and the outbound record.
    void Remove();

    // One record as the Telnet layer delivers it (escapes removed, IAC EOR not included): 1 when
    // it was processed without a fault, else 0.
    int ProcessRecord(int length, const std::uint8_t* bytes);

    // The outbound record layer: a header with the flags and the last received operation code,
    // data appended, then the length filled in and the record sent as data with IAC EOR.
    void BeginRecord(std::uint8_t flags);
    void AppendRecordBytes(const std::uint8_t* bytes, int count);
    void AppendRecordByte(std::uint8_t byte) { AppendRecordBytes(&byte, 1); }
    void SendRecord();
    void SendNegativeResponse(std::uint32_t code);

    // ---- Answers (Tn5250FamilyAnswers.cpp) ----
    void ReadInputFieldsAnswer(std::uint8_t aid);
    void ReadMdtAnswer(std::uint8_t aid);
    void ReadScreenAnswer();
    void SaveScreenAnswer();
    // The structured field from its 0xF3 byte; `count` bytes. False after a negative response.
    bool QueryReply(const std::uint8_t* field, int count);
    void CancelInvite(int length, const std::uint8_t* record);
    void MessageLight(bool on);
    // The host PC command marker on the screen: true when it handled the screen.
    bool RunPcCommand();
    // An AID leaves: it answers the outstanding read, else it waits as the pending AID; the
    // keyboard locks until the host answers.
    void SendAid(std::uint8_t aid);

    const Tn5250State& State() const { return m_state; }
    // The character byte of a cell as the host sees it (the error row from the save buffer while
    // an error message is shown); 0 outside the screen.
    std::uint8_t CellByte(int address) const;
    // The keyboard counts as locked (a locking keyboard state or a lock reason).
    bool KeyboardLocked() const;

    // The texts of the printer start-up response codes.
    static QString StartupResponseText(int code);

    // ---- 5250 keyboard and fields (Tn5250FamilyKeys.cpp, ...Fields, ...FieldExit, ...Cursor,
    // ...AidKeys) ----
    // Key function ids (termora/model/KeyFunctionIds.h): 33000 to 33029 have a row in the key state
    // table; the others use the row of the key they resemble.
    using enum keys5250::KeyId;
    using enum keysshared::KeyId;
    // The KeyFunction slot: the attention keys at once, the others now or into the type-ahead ring.
    void KeyFunction(int functionId);
    // One key function: 1 used, 0 not a 5250 key.
    int DispatchKey(int functionId);
    // The Character slot: 1 taken (or parked in the type-ahead ring), 0 refused.
    int TypeChar(char16_t character);
    // The SetCursor slot: 0 when the field the cursor leaves refuses (mandatory fill, self-check).
    int SetCursor(int address, bool updateDisplay);
    // An AID key: the keyboard locks, insert mode ends, the AID answers or waits for a read.
    void SendAidKey(std::uint8_t aid);
    // Shows an operator error (with KeyboardOptions 0x008 the keyboard locks until Error Reset).
    void OperatorError(std::uint16_t code);
    // The table index of the non-bypass field whose data cells cover the address, or -1.
    int FieldAt(int address) const;
    // The self-check digit of a field with a self-check FCW is right (fields without pass).
    // A failing check puts the cursor on the check digit and shows operator error 0x0015.
    bool SelfCheckPasses(const FieldEntry5250& field);

    // ==== Screen services: paint, text, paste, WinHLLAPI ====
    // (Tn5250FamilyPaint.cpp, Tn5250FamilyText.cpp, Tn5250FamilyPaste.cpp, Tn5250FamilyHllapi.cpp)

    // The drawing byte of an attribute 0x20 to 0x3F from the colour or monochrome table: low 4
    // bits the colour pair (0x0F non-display), 0x10 column separators, 0x20 blink, 0x40
    // underline, 0x80 reverse. 0 for any other byte.
    static std::uint8_t AttributeLook(std::uint8_t attribute, bool monochrome);
    // Every cell through the renderer; with attribute characters shown, a field tip per attribute.
    void Paint(ScreenRenderer& renderer);
    // The field description of the attribute cell at the address; empty when it is none.
    QString FieldInfoText(int address) const;
    // The selection's cells in non-bypass fields become blanks and their fields get MDT.
    void EraseSelection();
    // Mouse functions on a cell: cursor moves, hotspots, selections, else a key function.
    int MouseAction(int functionId, int column, int row);
    // Types text at the cursor in the edit options' paste mode.
    void Paste(const QString& text);

    bool IsFieldAttribute(int address) const;
    // The table index of the field whose own cells hold the address; -1 when none.
    int FieldIndexAt(int address) const;

    // Text flags of GetTextAt and GetText: the common ones (ScreenTextFlags.h) and the 5250's own.
    enum TextFlag : int {
        TextStopAtAttribute = screentext::kStopAtField,
        TextAttributeAsTab = screentext::kAttributeAsTab,
        TextCompressBlanks = screentext::kCompressBlanks,
        TextShowNonDisplay = screentext::kShowNonDisplay,
        TextColourBytes = screentext::k5250ColourBytes,
        TextNonDisplayNulls = screentext::kNonDisplayNulls,
        TextAttributeBytes = screentext::kAttributeBytes,
    };
    // The text of at most `count` cells from the address, appended; the characters appended.
    // `currentAttribute` (in and out) is the attribute in force; 0 looks it up backwards.
    int GetTextAt(int address, int count, QString& text, int& currentAttribute, int flags) const;
    // The rectangle's rows (clipped to the screen), each followed by CR LF when asked; a non-null
    // status text follows as 80 characters. The characters appended.
    int GetText(int left, int top, int width, int height, QString& text, int flags, bool lineEnds,
                const QString* statusText) const;
    // With a double-byte code page: -1 shift-out, -2 shift-in, 1 / 2 the halves of a double-byte
    // character, else 0.
    int DbcsCellKind(int address) const;
    QString StatusText(int address) const;
    // WinHLLAPI 14, 15, 31, 32, 33; the WinHLLAPI return code.
    int HllapiFunction(int function, HllRequestArea& request);
    // The WinHLLAPI description byte of the field holding the address.
    std::uint8_t FieldDescriptionByte(int address) const;
    // ==== end of screen services ====

private:
    // ---- Record dispatch and commands (Tn5250Family.cpp) ----
    // A command's handler and the orders' handlers take the index of their first byte (the
    // command or order byte) and return the index after them, or -1 after sending a negative
    // response.
    using Handler = int (Tn5250Family::*)(int at, int length, const std::uint8_t* record);
    // One row of the command table: the code, the name and reference of its trace line, the
    // parameter bytes it needs after its code (fewer: negative response 0x10050121), and its
    // handler. The command loop runs a command through its row only.
    struct Command
    {
        std::uint8_t code;
        const char* name;
        const char* reference;
        int operands;
        Handler run;
    };
    static const std::array<Command, 15> kCommands;
    // The debug trace line of a command or order (only while tracing; no name: an unknown code):
    // handled, or dropped with the negative response it was answered with (non-zero).
    void TraceCode(const char* kind, const char* name, const char* reference, std::uint8_t code,
                   std::uint32_t negativeResponse);
    void ProcessPrinterRecord(int length, const std::uint8_t* record);
    bool RunCommands(std::uint8_t opcode, int length, const std::uint8_t* record);
    // The commands' handlers besides Write To Display, Write Error Code and Roll.
    int SaveScreenCommand(int at, int length, const std::uint8_t* record);
    int ClearUnitCommand(int at, int length, const std::uint8_t* record);
    int ClearUnitAlternateCommand(int at, int length, const std::uint8_t* record);
    int ClearFormatTableCommand(int at, int length, const std::uint8_t* record);
    int ReadCommand(int at, int length, const std::uint8_t* record);
    int ReadScreenCommand(int at, int length, const std::uint8_t* record);
    int ReadImmediateCommand(int at, int length, const std::uint8_t* record);
    int WriteStructuredFieldCommand(int at, int length, const std::uint8_t* record);
    void AfterCommands(std::uint8_t opcode, int previousCursor);
    // Clear Unit and Clear Unit Alternate: the screen size, then everything cleared.
    void ClearUnit(int rows, int columns);
    void ClearFormatTable();
    void LockKeyboard();

    // ---- Write To Display and its orders (Tn5250FamilyOrders.cpp) ----
    // CC1, then orders and characters up to the next escape; the cursor placed as the orders and
    // CC2 ask.
    int WriteToDisplay(int at, int length, const std::uint8_t* record);
    // A Write To Display under way (its reader, what its orders leave for the cursor).
    struct WriteState;
    // One row of the order table: the code, the name and reference of its trace line, and its
    // handler, which takes the operands after the order byte and gives false after sending the
    // negative response that ends the record.
    struct Order
    {
        std::uint8_t code;
        const char* name;
        const char* reference;
        bool (Tn5250Family::*run)(WriteState& write);
    };
    static const std::array<Order, 10> kOrders;
    // The order's row, or null for a character.
    static const Order* FindOrder(std::uint8_t code);
    // The orders' handlers, each named after its order.
    bool StartOfHeaderOrder(WriteState& write);
    bool RepeatToAddressOrder(WriteState& write);
    bool EraseToAddressOrder(WriteState& write);
    bool TransparentDataOrder(WriteState& write);
    bool SetBufferAddressOrder(WriteState& write);
    bool WriteExtendedAttributeOrder(WriteState& write);
    bool InsertCursorOrder(WriteState& write);
    bool MoveCursorOrder(WriteState& write);
    bool WriteDisplayStructuredFieldOrder(WriteState& write);
    bool StartOfFieldOrder(WriteState& write);
    // Start of Field's control words up to the attribute byte (a redefined field takes none);
    // `opensChain` set by the first segment of a continued field. False after a negative
    // response.
    bool ReadFieldControlWords(RecordReader& reader, FieldEntry5250& entry, bool isNew,
                               bool& opensChain);
    // A new field into the format table, its span set (a continued field's last segment gives
    // every segment the whole field's span).
    void AddField(FieldEntry5250 entry, int fieldLength, bool opensChain);
    // The characters from the reader's position up to the next order or escape; false after the
    // negative response for a write past the screen's end.
    bool WriteCharacters(WriteState& write);
    // The write ran to its end: CC2, then the cursor (Move Cursor, else Insert Cursor or the
    // first input field when the keyboard is free).
    void EndWrite(std::uint8_t cc2, const WriteState& write);
    // Repeat to Address and Erase to Address: with `fill` the byte into the cells from the write
    // address up to the stop address; the write address passes the stop address.
    void FillToAddress(int target, std::uint8_t byte, bool fill);
    // Insert Cursor's and Move Cursor's address into `cursor` (row 1 column 0: the first cell);
    // false after a negative response.
    bool ReadCursorAddress(RecordReader& reader, int& cursor);
    // Whether `count` operand bytes are in the record; false after the negative response.
    bool HasOperands(const RecordReader& reader, int count);
    int CreateWindow(int at, int end, const std::uint8_t* record);
    int WriteErrorCode(int at, int length, const std::uint8_t* record);
    int Roll(int at, int length, const std::uint8_t* record);
    void ApplyCc1(std::uint8_t cc1);
    void ApplyCc2(std::uint8_t cc2);
    // The address of the reader's row/column pair (row 1 column 0 gives -1); false after sending
    // 0x10050122.
    bool ReadAddress(RecordReader& reader, int& address);
    // Writes the character byte of a cell (into the error-line save while a message covers it).
    void PutCell(int address, std::uint8_t byte);
    void NullField(const FieldEntry5250& field);

    // ---- Answers' helpers (Tn5250FamilyAnswers.cpp) ----
    void AppendCursor();
    void AppendRowColumn(int address);
    bool AidCarriesData(std::uint8_t aid) const;
    // The table indexes of the fields a read answer goes through, in order.
    std::vector<int> ReadOrder() const;
    void AppendFieldData(const FieldEntry5250& field, bool trimNulls, std::uint8_t nullByte);
    // The bytes a read sends of one field (or segment), before nulls are trimmed or replaced.
    std::vector<std::uint8_t> FieldData(const FieldEntry5250& field) const;
    // Appends field bytes: trailing nulls dropped when asked, the other nulls as `nullByte`
    // unless the field is transparent.
    void AppendFieldBytes(std::vector<std::uint8_t> data, bool transparent, bool trimNulls,
                          std::uint8_t nullByte);
    void FinishRead();
    void StartupResponse(int length, const std::uint8_t* record);
    void PrintData(int length, const std::uint8_t* record);

    int CellCount() const;

    // ---- 5250 keyboard and fields (Tn5250FamilyKeys.cpp and its neighbours) ----
    // The key table: a row per key function or run of them (KeyTableRow.h).
    using Key = KeyTableRow<Tn5250Family>;
    static const std::array<Key, 38> kKeys;
    // The keys of a few steps.
    void BackspaceKey(const PressedKey& key);
    // Dup or Field Mark in a DUP-enabled field.
    void DupOrFieldMark(const PressedKey& key);
    void FieldEndKey(const PressedKey& key);
    void EraseEofKey(const PressedKey& key);
    void EraseInputKey();
    // Insert toggles insert mode, Insert On sets it (only in an input field).
    void InsertKey(const PressedKey& key);
    void NewlineKey(const PressedKey& key);
    void ClearKey(const PressedKey& key);
    // The key state table's verdict for the row of `id`: true when the key may work; otherwise
    // the alert sounded or the operator error is shown.
    bool KeyAllowed(int id);
    int TypeInField(char16_t character);
    void FieldExitKey(int functionId);
    bool FieldChecksBeforeAid();
    bool LeaveChecks(const FieldEntry5250& field);
    void RightAdjust(const FieldEntry5250& field);
    void EnterKey();
    void HelpKey();
    void ErrorResetKey();
    void SystemRequestKey();
    void SendSystemRequestLine();
    // Puts back the row, keyboard state, cursor and format table the system request line replaced.
    void EndSystemRequest();
    void RestoreErrorRow();
    void SaveErrorRow();
    void AttentionKey();
    void Tab();
    void Backtab();
    void Home(bool recordBackspace);
    void DeleteAtCursor();
    // Delete in a field with an ideographic FCW: a double-byte character leaves whole.
    void DeleteIdeographic(FieldEntry5250& field, int cursor);
    // The addresses from `from` to the end of the whole field, following the later segments of a
    // continued field (the field's own segment only when `ownSegment`).
    std::vector<int> CellsToFieldEnd(int index, int from, bool ownSegment) const;
    // Marks every segment holding one of the addresses modified.
    void SetModifiedCells(const std::vector<int>& cells);
    // The selection's cells in non-bypass fields nulled (with MDT); false without a selection.
    bool DeleteSelection();
    void DupKey(int index);
    void SelectFieldAtCursor(bool toEnd);
    void CursorSelect();
    void WordLeft(bool any);
    void WordRight(bool any);
    void WordDelete();
    // Ideographic fields: the address lies between a shift-out and a shift-in (or anywhere in a
    // 0x8220 field); it is the second cell of a double-byte character.
    bool InDoubleByteSection(const FieldEntry5250& field, int address) const;
    bool SecondHalf(int address) const;
    // The index of the nn-th field (from 1, middle and last continued segments not counted), or -1.
    int NumberedField(int number, bool countSegments) const;
    std::uint8_t Cell(int address) const;
    void SetCell(int address, std::uint8_t byte);
    void SetModified(FieldEntry5250& field);
    // Set when the cursor reached the end of a field-exit-required field; a character typed since.
    bool m_fieldExitFlag = false;
    bool m_typedInField = false;
    // Screen services' helpers.
    int AttributeBefore(int address) const;
    void SetFieldModified(int index);
    bool PasteTypeCharacter(char16_t character);
    void PasteFieldExit();

    SessionServices& m_session;
    Tn5250State m_state;
    // The outbound record as it is (the session doubles 0xFF on the way out): two bytes in front
    // for the length.
    QByteArray m_record;
    // The code of the last negative response sent (the trace's reason for a dropped command).
    std::uint32_t m_lastNegativeResponse = 0;
};
