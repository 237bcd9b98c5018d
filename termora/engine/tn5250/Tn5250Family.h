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

#include "termora/engine/tn5250/Tn5250State.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class SessionServices;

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
    // data appended with 0xFF doubled, then the length filled in and the record sent with IAC EOR.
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

private:
    // ---- Record dispatch and commands (Tn5250Family.cpp) ----
    void ProcessPrinterRecord(int length, const std::uint8_t* record);
    bool RunCommands(std::uint8_t opcode, int length, const std::uint8_t* record);
    void AfterCommands(std::uint8_t opcode, int previousCursor);
    // Clear Unit and Clear Unit Alternate: the screen size, then everything cleared.
    void ClearUnit(int rows, int columns);
    void ClearFormatTable();
    void LockKeyboard();

    // ---- Write To Display and its orders (Tn5250FamilyOrders.cpp) ----
    // Each takes the index of its first byte (the command or order byte) and returns the index
    // after it, or -1 after sending a negative response.
    int WriteToDisplay(int at, int length, const std::uint8_t* record);
    int StartOfField(int at, int length, const std::uint8_t* record);
    int CreateWindow(int at, int end, const std::uint8_t* record);
    int WriteErrorCode(int at, int length, const std::uint8_t* record);
    int Roll(int at, int length, const std::uint8_t* record);
    void ApplyCc1(std::uint8_t cc1);
    void ApplyCc2(std::uint8_t cc2);
    // The address of a row/column pair (row 1 column 0 gives -1); false after sending 0x10050122.
    bool DecodeAddress(std::uint8_t row, std::uint8_t column, int& address);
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
    void FinishRead();
    void StartupResponse(int length, const std::uint8_t* record);
    void PrintData(int length, const std::uint8_t* record);

    int CellCount() const;

    SessionServices& m_session;
    Tn5250State m_state;
    // The outbound record: two bytes reserved in front for a doubled length byte.
    QByteArray m_record;
    int m_doubled = 0;
};
