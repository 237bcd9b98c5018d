#pragma once
// The codes of the 3270 data stream: commands, orders, attribute types, structured fields,
// TN3270E data types, and the 12-bit buffer address table.

#include <array>
#include <span>
#include <cstdint>

namespace tn3270 {

// Commands; each has a local (channel) code and a remote (SNA) code.
constexpr std::uint8_t CmdWrite = 0x01, CmdWriteSna = 0xF1;
constexpr std::uint8_t CmdReadBuffer = 0x02, CmdReadBufferSna = 0xF2;
constexpr std::uint8_t CmdEraseWrite = 0x05, CmdEraseWriteSna = 0xF5;
constexpr std::uint8_t CmdReadModified = 0x06, CmdReadModifiedSna = 0xF6, CmdReadModifiedAll = 0x6E;
constexpr std::uint8_t CmdEraseWriteAlternate = 0x0D, CmdEraseWriteAlternateSna = 0x7E;
constexpr std::uint8_t CmdEraseAllUnprotected = 0x0F, CmdEraseAllUnprotectedSna = 0x6F;
constexpr std::uint8_t CmdWriteStructuredField = 0x11, CmdWriteStructuredFieldSna = 0xF3;

// Write control character bits.
constexpr std::uint8_t WccResetMdt = 0x01;
constexpr std::uint8_t WccRestoreKeyboard = 0x02;
constexpr std::uint8_t WccAlarm = 0x04;
// A printer prints the buffer; bits 0x30 choose the line length (0 the page's, 1 40, 2 64, 3 80).
constexpr std::uint8_t WccStartPrint = 0x08;
constexpr std::uint8_t WccPrintFormatMask = 0x30;

// Orders.
constexpr std::uint8_t OrderProgramTab = 0x05;
constexpr std::uint8_t OrderGraphicEscape = 0x08;
constexpr std::uint8_t OrderSetBufferAddress = 0x11;
constexpr std::uint8_t OrderEraseUnprotected = 0x12;
constexpr std::uint8_t OrderInsertCursor = 0x13;
constexpr std::uint8_t OrderEndOfMedium = 0x19; // EM: skipped on a display; data for a following PT
constexpr std::uint8_t OrderStartField = 0x1D;
constexpr std::uint8_t OrderSetAttribute = 0x28;
constexpr std::uint8_t OrderStartFieldExtended = 0x29;
constexpr std::uint8_t OrderModifyField = 0x2C;
constexpr std::uint8_t OrderRepeatToAddress = 0x3C;

// A byte the host reads as an order where a character could stand in an inbound record.
constexpr bool IsOrderCode(std::uint8_t code)
{
    switch (code) {
    case OrderProgramTab:
    case OrderGraphicEscape:
    case OrderSetBufferAddress:
    case OrderEraseUnprotected:
    case OrderInsertCursor:
    case OrderStartField:
    case OrderSetAttribute:
    case OrderStartFieldExtended:
    case OrderModifyField:
    case OrderRepeatToAddress:
        return true;
    default:
        return false;
    }
}

// Field attribute bits.
constexpr std::uint8_t FaProtected = 0x20;
constexpr std::uint8_t FaNumeric = 0x10;
constexpr std::uint8_t FaModified = 0x01;
constexpr std::uint8_t FaForced = 0x40; // always set in a stored field attribute
// Display bits: 0x00 and 0x04 normal, 0x08 intensified (selectable with 0x04), 0x0C non-display.
constexpr std::uint8_t FaDisplayMask = 0x0C;
constexpr std::uint8_t FaIntensified = 0x08;
constexpr std::uint8_t FaNonDisplay = 0x0C;

// Characters with a meaning of their own in the buffer.
constexpr std::uint8_t CharBlank = 0x40;
constexpr std::uint8_t CharDup = 0x1C;
constexpr std::uint8_t CharFieldMark = 0x1E;
constexpr std::uint16_t DoubleByteBlank = 0x4040;

// Extended attribute types.
constexpr std::uint8_t XaAll = 0x00;
constexpr std::uint8_t XaHighlighting = 0x41;
constexpr std::uint8_t XaForeground = 0x42;
constexpr std::uint8_t XaCharacterSet = 0x43;
constexpr std::uint8_t XaBackground = 0x45;
constexpr std::uint8_t XaTransparency = 0x46;
constexpr std::uint8_t XaFieldAttribute = 0xC0;
constexpr std::uint8_t XaValidation = 0xC1;
constexpr std::uint8_t XaOutlining = 0xC2;
constexpr std::uint8_t XaInputControl = 0xFE;

// Attribute values.
constexpr std::uint8_t HlBlink = 0xF1;
constexpr std::uint8_t HlReverse = 0xF2;
constexpr std::uint8_t HlUnderscore = 0xF4;
constexpr std::uint8_t CsDoubleByte = 0xF8;   // character set of double-byte characters
constexpr std::uint8_t IcSoSiCreation = 0x01; // input control: the operator may create SO/SI

// Shift-out and shift-in around double-byte text in a field.
constexpr std::uint8_t ShiftOut = 0x0E;
constexpr std::uint8_t ShiftIn = 0x0F;

// Structured fields.
constexpr std::uint8_t SfReadPartition = 0x01;
constexpr std::uint8_t SfEraseReset = 0x03;
constexpr std::uint8_t SfSetReplyMode = 0x09;
// On a printer: a field of length 7 with 0x85 in byte 3 and bit 0x40 in byte 5 ends the job.
constexpr std::uint8_t SfPrinterEndOfJob = 0x0F;
constexpr std::uint8_t SfOutbound3270 = 0x40;
constexpr std::uint8_t SfFileTransfer = 0xD0;
constexpr std::uint8_t RpQuery = 0x02;
constexpr std::uint8_t RpQueryList = 0x03;
constexpr std::uint8_t AidStructuredField = 0x88;
constexpr std::uint8_t AidNone = 0x60;

// TN3270E data types and response flags (RFC 2355).
constexpr std::uint8_t Dt3270Data = 0x00;
constexpr std::uint8_t DtScsData = 0x01;
constexpr std::uint8_t DtResponse = 0x02;
constexpr std::uint8_t DtBindImage = 0x03;
constexpr std::uint8_t DtUnbind = 0x04;
constexpr std::uint8_t DtNvtData = 0x05;
constexpr std::uint8_t DtRequest = 0x06;
constexpr std::uint8_t DtSscpLuData = 0x07;
constexpr std::uint8_t DtPrintEoj = 0x08;
constexpr std::uint8_t RfNoResponse = 0x00;
constexpr std::uint8_t RfErrorResponse = 0x01;
constexpr std::uint8_t RfAlwaysResponse = 0x02;
constexpr std::uint8_t RfPositive = 0x00;
constexpr std::uint8_t RfNegative = 0x01;
// The byte of a negative RESPONSE: why the record was not processed whole.
constexpr int SenseCommandReject = 0x00;
constexpr int SenseInterventionRequired = 0x01;
constexpr int SenseOperationCheck = 0x02;

// Data-stream errors.
constexpr int ErrorCommandReject = 401;
constexpr int ErrorAddressRange = 402;

// The largest screens: the address past which the data stream is rejected.
constexpr int kLargestScreenCells = 27 * 132;

// The 12-bit buffer address code of each 6-bit value.
extern const std::array<std::uint8_t, 64> kAddressCodes;

// The name of a command, order or structured field code and the part of the standard that
// defines it, for the family's debug trace (one line for each command, each order of a write and
// each structured field it handles or drops). The commands' and orders' rows are the family's
// command and order tables, which also hold their handlers.
struct CodeName
{
    std::uint8_t code;
    const char* name;
    const char* reference;
};
extern const std::array<CodeName, 6> kStructuredFieldNames;
// The references of the command and order tables' rows.
extern const char* const kCommandsReference;
extern const char* const kOrdersReference;
// Why the trace drops an order or a structured field.
inline constexpr const char* kDroppedCutShort = "cut short";
inline constexpr const char* kDroppedBadAddress = "address past the largest screen";
inline constexpr const char* kDroppedOrderAsCharacter = "an order code as its character";
inline constexpr const char* kDroppedHalfCharacter = "half a double-byte character";
inline constexpr const char* kDroppedBadLength = "bad length";
inline constexpr const char* kDroppedUnknownType = "unknown type";
inline constexpr const char* kDroppedNotEndOfJob = "not an end of job";
inline constexpr const char* kDroppedNoTransfer = "no file transfer";
// The row of the code, or null.
const CodeName* FindCodeName(std::span<const CodeName> table, std::uint8_t code);

} // namespace tn3270
