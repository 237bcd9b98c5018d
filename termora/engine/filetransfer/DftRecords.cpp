/*
 * Reads the host's structured fields and builds the terminal's answers as byte arrays, keeping no
 * state between calls. Type comes first, since the other readers take the identifier and the
 * request type for granted. Numbers are written high byte first, and a built record opens with a
 * length that counts its own two bytes but not the AID.
 */
#include "termora/engine/filetransfer/DftRecords.h"

#include <QString>

#include <algorithm>

namespace {

constexpr std::uint8_t kFileTransferId = 0xD0;
constexpr std::uint8_t kNameParameter = 0x03;
constexpr std::uint8_t kBufferParameter = 0x08;
constexpr int kParametersStart = 5;
constexpr int kInsertDataStart = 10;

void PutBigEndian32(QByteArray& bytes, std::uint32_t value)
{
    bytes.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void PutBigEndian16(QByteArray& bytes, int value)
{
    bytes.append(char(value >> 8)).append(char(value));
}

} // namespace

int DftRecords::Type(std::span<const std::uint8_t> field)
{
    if (field.size() < 4 || field[2] != kFileTransferId)
        return -1;
    return field[3];
}

DftRecords::OpenParameters DftRecords::ParseOpen(std::span<const std::uint8_t> field)
{
    OpenParameters parameters;
    std::size_t at = kParametersStart;
    // Each step advances by a length of at least 2, so the scan ends within the field.
    while (at + 2 <= field.size()) {
        const std::uint8_t id = field[at];
        const std::size_t length = field[at + 1];
        // A parameter of no interest is stepped over by its own length; when one is repeated, the
        // last wins.
        if (length < 2 || at + length > field.size())
            break;
        const std::span<const std::uint8_t> parameter = field.subspan(at, length);
        if (id == kNameParameter && length > 3) {
            const QByteArray name(reinterpret_cast<const char*>(parameter.data() + 3),
                                  qsizetype(length - 3));
            // The whole rest of the parameter is compared, so "FT:MSG " needs its trailing blank
            // and a length of 10.
            if (name == "FT:DATA")
                parameters.mode = OpenMode::Data;
            else if (name == "FT:MSG ")
                parameters.mode = OpenMode::Message;
            else
                parameters.mode = OpenMode::None;
        } else if (id == kBufferParameter && length == 6) {
            // Bytes 0x08 0x00 give 2048.
            parameters.bufferSize = parameter[4] << 8 | parameter[5];
        }
        at += length;
    }
    return parameters;
}

bool DftRecords::InsertHasData(std::span<const std::uint8_t> field)
{
    return field.size() > 4 && field[4] == 0x04;
}

std::span<const std::uint8_t> DftRecords::InsertData(std::span<const std::uint8_t> field)
{
    // subspan needs an offset within the field, so a shorter field must leave here.
    if (field.size() <= std::size_t(kInsertDataStart))
        return {};
    return field.subspan(kInsertDataStart);
}

QString DftRecords::MessageText(std::span<const std::uint8_t> data)
{
    const auto end = std::find(data.begin(), data.end(), std::uint8_t('$'));
    return QString::fromLatin1(reinterpret_cast<const char*>(data.data()),
                               qsizetype(end - data.begin()));
}

QByteArray DftRecords::Reply(std::uint8_t type)
{
    QByteArray bytes;
    PutBigEndian16(bytes, 5);
    bytes.append(char(kFileTransferId)).append(char(type)).append(char(0x09));
    return bytes;
}

QByteArray DftRecords::DataAcknowledgement(std::uint32_t block)
{
    QByteArray bytes;
    // 11 bytes: two of length, five fixed, four of block number.
    PutBigEndian16(bytes, 0x0B);
    bytes.append(char(kFileTransferId)).append(char(Insert)).append(char(0x05)).append(char(0x63))
        .append(char(0x06));
    PutBigEndian32(bytes, block);
    return bytes;
}

QByteArray DftRecords::GetData(std::uint32_t block, std::span<const std::uint8_t> data)
{
    // The cap keeps the record length in 16 bits: 65519 + 16 = 65535.
    const int length = int(std::min<std::size_t>(data.size(), std::size_t(kMaxGetData)));
    QByteArray bytes;
    bytes.reserve(length + 16);
    PutBigEndian16(bytes, length + 16);
    bytes.append(char(kFileTransferId)).append(char(Get)).append(char(0x05)).append(char(0x63))
        .append(char(0x06));
    PutBigEndian32(bytes, block);
    bytes.append(char(0xC0)).append(char(0x80)).append(char(0x61));
    // This inner length counts the five bytes from 0xC0 on and the data: 100 data bytes give 105
    // here and 116 at the record's head.
    PutBigEndian16(bytes, length + 5);
    bytes.append(reinterpret_cast<const char*>(data.data()), length);
    return bytes;
}

QByteArray DftRecords::EndOfFile()
{
    // The array begins with a zero byte, so its size must come from sizeof, not from a string
    // length.
    static const char kBytes[] = {0x00, 0x09, char(0xD0), 0x46, 0x08, 0x69, 0x04, 0x22, 0x00};
    return QByteArray(kBytes, sizeof kBytes);
}
