/*
 * Plays the host's side of file transfers over a TN3270E connection, following a Script. The
 * constructor prepares the download blocks and starts the host; Run() negotiates, binds, draws the
 * input screen and calls RunTransfer() once per expected command, which picks a DFT or CUT
 * routine. Client input comes in through NextClientRecord(), which ExpectDft() and ExpectAid()
 * build on. Run() and the transfer routines return an empty text for a proper end and a reason for
 * a failure, while the two Expect methods return null to go on. What the client sent collects in
 * m_command, m_uploaded, m_blockLengths and m_cancelSeen.
 */
#include "tests/peers/IndFileHost.h"

#include "common/CTermoraCodePage.h"
#include "termora/engine/filetransfer/CutCodec.h"

#include <sys/socket.h>
#include <sys/uio.h>

namespace {

constexpr std::uint8_t kWriteStructuredField = 0xF3;
constexpr std::uint8_t kEraseWrite = 0xF5;
constexpr std::uint8_t kWcc = 0xC3;          // reset, restore the keyboard, reset MDT
constexpr std::uint8_t kSba = 0x11;
constexpr std::uint8_t kSf = 0x1D;
constexpr std::uint8_t kIc = 0x13;
constexpr std::uint8_t kProtected = 0x60;
constexpr std::uint8_t kUnprotected = 0x40;
constexpr std::uint8_t kAidEnter = 0x7D;
constexpr std::uint8_t kAidCancel = 0xF2;
constexpr std::uint8_t kAidStructuredField = 0x88;
// The address of the last cell of a 24 x 80 screen (1919) as an SBA's two bytes.
const QByteArray kLastCell = QByteArray::fromHex("5d7f");
// The 64 digits of the CUT block header, a character's position being its value: 'a' is 0, '&' 26,
// 'A' 32 and '5' 63. CutUpload() reads the checksum and the count with it.
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz&-.,:+ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// A BIND for a 24 x 80 screen in both sizes (LU type 2, 3270 data stream).
const std::uint8_t kBind[] = {0x31, 0x01, 0x03, 0x03, 0xB1, 0x90, 0x30, 0x80, 0x00,
                              0x00, 0x87, 0x85, 0x87, 0x85, 0x02, 0x80, 0x00, 0x00,
                              0x00, 0x00, 0x18, 0x50, 0x18, 0x50, 0x7E, 0x00};

const CTermoraCodePage& HostCodes()
{
    static const CTermoraCodePage codePage;
    return codePage;
}

// The step through std::uint8_t keeps a char above 0x7F from being sign-extended into a huge code
// point.
char Ebcdic(char ascii)
{
    return char(HostCodes().ToHost(char32_t(std::uint8_t(ascii))));
}

QByteArray EbcdicText(const QByteArray& text)
{
    QByteArray out;
    for (const char c : text)
        out.append(Ebcdic(c));
    return out;
}

// High byte first: 2005 gives 07 D5. Bits above the low 16 are lost, so lengths must stay below
// 65536.
QByteArray Big16(int value)
{
    return QByteArray() + char(value >> 8) + char(value);
}

// The length counts its own two bytes, so the three bytes D0 41 12 travel as 00 05 D0 41 12.
QByteArray Field(const QByteArray& body)
{
    return Big16(int(body.size()) + 2) + body;
}

// The DFT Open of a data mode name ("FT:DATA" or "FT:MSG "), with the buffer size when given.
QByteArray OpenField(const QByteArray& name, int bufferSize)
{
    QByteArray body = QByteArray::fromHex("d00012") + QByteArray::fromHex("010601010403");
    body += QByteArray::fromHex("030a00") + name;
    // A size of 0 leaves the whole parameter out rather than sending a zero.
    if (bufferSize > 0)
        body += QByteArray::fromHex("08060000") + Big16(bufferSize);
    return Field(body);
}

// The inner length counts the three bytes C0 80 61 and itself, hence the 5. For 2000 data bytes it
// is 2005 (07 D5), and the whole field is 2010 (07 DA).
QByteArray InsertField(const QByteArray& data)
{
    return Field(QByteArray::fromHex("d04704c08061") + Big16(int(data.size()) + 5) + data);
}

} // namespace

// With blocks of 2000, a download of 5000 bytes becomes records of 2000, 2000 and 1000. blockBytes
// must be above 0, or the loop doesn't advance. Start() comes last because the host's thread reads
// these records.
IndFileHost::IndFileHost(Script script) : m_script(std::move(script))
{
    // A DFT download's Insert records, framed before the client comes: on the wire each goes
    // behind its TN3270E header alone, so a block costs the host one send.
    if (!m_script.cut)
        for (qsizetype at = 0; at < m_script.download.size(); at += m_script.blockBytes)
            m_framedInserts.push_back(Framed(
                StructuredFields(InsertField(m_script.download.mid(at, m_script.blockBytes)))));
    Start();
}

// Stopping is done here and not left to the base class, since Run() and the members it uses belong
// to this class and are gone once its destructor has finished.
IndFileHost::~IndFileHost()
{
    Stop();
}

QByteArray IndFileHost::StructuredFields(const QByteArray& fields)
{
    return QByteArray(1, char(kWriteStructuredField)) + fields;
}

// The header is three zero bytes and the sequence number. It is framed together with the data, so
// both get the same escaping; the 16-bit number wraps to 0 after 65535.
bool IndFileHost::SendRecord(const QByteArray& data)
{
    const QByteArray header = QByteArray::fromHex("000000") + Big16(m_sequence++);
    return Send(Framed(header + data));
}

bool IndFileHost::SendFramedRecord(const QByteArray& framed)
{
    // The header escaped ahead of the framed data, the two in one send; nothing is allocated,
    // so that a block costs the host no more than a bare peer's send.
    char header[7] = {0, 0, 0};
    // Seven bytes are enough: three zeros and two sequence bytes, each of which may double.
    // Sequence 0x00FF goes out as 00 FF FF, making the header six bytes long.
    std::size_t length = 3;
    for (const int part : {m_sequence >> 8, m_sequence & 0xFF}) {
        header[length++] = char(part);
        if (part == kIac)
            header[length++] = char(kIac);
    }
    ++m_sequence;
    iovec parts[2] = {{header, length},
                      {const_cast<char*>(framed.constData()), std::size_t(framed.size())}};
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process. A partial send counts as a failure too, as nothing here sends the
    // rest.
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    return ::sendmsg(connection(), &message, MSG_NOSIGNAL) == qsizetype(length) + framed.size();
}

// Records with another data type and records with nothing behind the five header bytes are
// skipped. Callers can therefore read the AID in record[0] without checking the size.
bool IndFileHost::NextClientRecord(QByteArray& record)
{
    Unit unit;
    while (NextUnit(unit)) {
        if (unit.kind == Unit::Record && unit.bytes.size() > 5 && unit.bytes[0] == 0x00) {
            record = std::move(unit.bytes.remove(0, 5));
            return true;
        }
    }
    return false;
}

const char* IndFileHost::Run()
{
    if (const char* failure =
            NegotiateTn3270E("TERMLU1", QByteArray(1, 0x00), m_optionAnswer, m_negotiation))
        return failure;
    // The BIND has its own header with data type 3 and sequence 0, so it bypasses SendRecord() and
    // the first screen still gets number 0.
    if (!Send(Framed(QByteArray::fromHex("0300000000")
                     + QByteArray(reinterpret_cast<const char*>(kBind), sizeof kBind))))
        return "send failed";
    // The command line: an unprotected field from cell 1, the cursor in it.
    if (!SendRecord(QByteArray() + char(kEraseWrite) + char(kWcc) + char(kSba) + '\x40' + '\x40'
                    + char(kSf) + char(kUnprotected) + char(kIc)))
        return "send failed";
    // Set only after the screen was sent, so that a client waiting on ready() doesn't type too
    // early.
    m_ready = true;
    for (int transfer = 0; transfer < m_script.transfers; ++transfer) {
        const char* result = RunTransfer();
        // An empty text is a proper end, which includes refused, canceled and dropped transfers;
        // these count in m_transfersDone as well.
        if (*result)
            return result;
        ++m_transfersDone;
    }
    return "";
}

const char* IndFileHost::RunTransfer()
{
    m_command.clear();
    QByteArray record;
    if (!NextClientRecord(record))
        return "no command";
    if (record.size() < 3 || std::uint8_t(record[0]) != kAidEnter)
        return "the command was not entered";
    // The text starts behind the AID and the two cursor address bytes. An SBA is dropped with its
    // two address bytes, which would otherwise be read as characters of the command.
    for (qsizetype i = 3; i < record.size(); ++i) {
        if (std::uint8_t(record[i]) == kSba) {
            i += 2;
            continue;
        }
        m_command.append(QChar(HostCodes().FromHost(std::uint8_t(record[i]))));
    }
    const bool get = m_command.contains(QLatin1String(" GET "));
    if (!get && !m_command.contains(QLatin1String(" PUT ")))
        return "neither GET nor PUT";
    // Refusal comes after the command was read and checked, so command() is filled in and a
    // malformed command still fails.
    if (m_script.refuse)
        return m_script.cut ? CutMessage(m_script.errorMessage) : DftMessage(m_script.errorMessage);
    if (m_script.cut)
        return get ? CutDownload() : CutUpload();
    return get ? DftDownload() : DftUpload();
}

// ---- DFT ----

const char* IndFileHost::ExpectDft(const QByteArray& expected, QByteArray* record)
{
    // A data acknowledgement still on its way after a cancel is passed over.
    static const QByteArray staleAck = QByteArray::fromHex("000bd047");
    QByteArray answer;
    for (;;) {
        if (!NextClientRecord(answer))
            return "no DFT answer";
        // The first cancel ends the wait with a text, and callers tell it from a real failure by
        // m_cancelSeen. Later ones are passed over, so the closing message can still be played
        // through.
        if (std::uint8_t(answer[0]) == kAidCancel) {
            if (!m_cancelSeen) {
                m_cancelSeen = true;
                return "cancel";
            }
            continue;
        }
        if (std::uint8_t(answer[0]) != kAidStructuredField)
            continue;
        // An acknowledgement is not passed over when one is expected, as for the message's own
        // Insert in DftMessage().
        if (m_cancelSeen && QByteArrayView(answer).sliced(1).startsWith(staleAck)
            && !expected.startsWith(staleAck))
            continue;
        break;
    }
    // Only the beginning has to match, so an empty expectation accepts whatever structured field
    // comes; DftUpload() uses that for its data records.
    if (!QByteArrayView(answer).sliced(1).startsWith(expected))
        return "unexpected DFT answer";
    if (record)
        *record = answer;
    return nullptr;
}

// The message travels as a short transfer of its own: Open, one Insert ended by '$', Close, each
// answered before the next is sent. Waiting for the Open's answer also clears away late data
// acknowledgements after a cancel, before the message's acknowledgement is awaited.
const char* IndFileHost::DftMessage(const QByteArray& message)
{
    if (!SendRecord(StructuredFields(OpenField("FT:MSG ", 0))))
        return "send failed";
    if (const char* failure = ExpectDft(QByteArray::fromHex("0005d00009")))
        return failure;
    if (!SendRecord(StructuredFields(InsertField(message + '$'))))
        return "send failed";
    // The message is the only Insert behind this Open, so its acknowledgement carries block number
    // 1.
    if (const char* failure = ExpectDft(QByteArray::fromHex("000bd04705630600000001")))
        return failure;
    if (!SendRecord(StructuredFields(Field(QByteArray::fromHex("d04112")))))
        return "send failed";
    if (const char* failure = ExpectDft(QByteArray::fromHex("0005d04109")))
        return failure;
    // The screen back, the keyboard restored.
    if (!SendRecord(QByteArray() + char(kEraseWrite) + char(kWcc) + EbcdicText("READY")))
        return "send failed";
    return "";
}

const char* IndFileHost::DftDownload()
{
    if (!SendRecord(StructuredFields(OpenField("FT:DATA", m_script.bufferSize))))
        return "send failed";
    if (const char* failure = ExpectDft(QByteArray::fromHex("0005d00009")))
        return failure;
    int block = 0;
    for (qsizetype at = 0; at < m_script.download.size(); at += m_script.blockBytes) {
        // Tested before a block is sent: 2 means two blocks sent and acknowledged, 0 means none. A
        // value that reaches the number of blocks has no effect, because the loop ends first. If
        // dropAfterBlocks is the same, this one wins.
        if (block == m_script.cancelAfterBlocks) {
            if (!m_script.damagedRecord.isEmpty() && !SendRecord(m_script.damagedRecord))
                return "send failed";
            return DftMessage(m_script.errorMessage);
        }
        if (block == m_script.dropAfterBlocks) {
            ::shutdown(connection(), SHUT_RDWR);
            return "";
        }
        // The constructor cut the download in the same steps, so the block count is also the index
        // of the prepared record.
        if (!SendFramedRecord(m_framedInserts[std::size_t(block)]))
            return "send failed";
        ++block;
        // Block numbers start at 1, hence the increment before this. The first answer must be 00
        // 0B D0 47 05 63 06 00 00 00 01; only the low two of the four number bytes are filled,
        // which holds up to 65535 blocks.
        const char ackBytes[] = {0x00, 0x0b, char(0xd0), 0x47, 0x05, 0x63, 0x06, 0x00, 0x00,
                                 char(block >> 8), char(block)};
        const QByteArray ack = QByteArray::fromRawData(ackBytes, sizeof ackBytes);
        if (const char* failure = ExpectDft(ack))
            return m_cancelSeen ? DftMessage(m_script.cancelMessage) : failure;
    }
    if (!SendRecord(StructuredFields(Field(QByteArray::fromHex("d04112")))))
        return "send failed";
    // The cancel can also arrive in place of the Close's answer, and then the cancel message is
    // sent instead of the completion.
    if (const char* failure = ExpectDft(QByteArray::fromHex("0005d04109")))
        return m_cancelSeen ? DftMessage(m_script.cancelMessage) : failure;
    return DftMessage(m_script.completeMessage);
}

const char* IndFileHost::DftUpload()
{
    if (!SendRecord(StructuredFields(OpenField("FT:DATA", m_script.bufferSize))))
        return "send failed";
    if (const char* failure = ExpectDft(QByteArray::fromHex("0005d00009")))
        return failure;
    const QByteArray endOfFile = QByteArray::fromHex("0009d0460869042200");
    // The host asks for each block with a Get and doesn't know the file's size; the loop ends with
    // the client's end-of-file answer, a cancel, a scripted end or an error.
    for (int block = 0;; ++block) {
        if (block == m_script.cancelAfterBlocks)
            return DftMessage(m_script.errorMessage);
        if (!SendRecord(StructuredFields(Field(QByteArray::fromHex("d046")))))
            return "send failed";
        QByteArray record;
        if (const char* failure = ExpectDft(QByteArray(), &record))
            return m_cancelSeen ? DftMessage(m_script.cancelMessage) : failure;
        const QByteArray body = record.mid(1);
        if (body == endOfFile)
            break;
        // LL LL D0 46 05 63 06 nn nn nn nn C0 80 61 dd dd data
        if (body.size() < 16 || !body.mid(2, 5).startsWith(QByteArray::fromHex("d046056306")))
            return "not a data record";
        const int length = std::uint8_t(body[0]) << 8 | std::uint8_t(body[1]);
        // The data length counts five bytes besides the data, as in InsertField(). A record with
        // 2000 data bytes has 2016 in its first length and 2005 in this one.
        const int data = std::uint8_t(body[14]) << 8 | std::uint8_t(body[15]);
        const int number = std::uint8_t(body[9]) << 8 | std::uint8_t(body[10]);
        if (length != body.size() || data != body.size() - 16 + 5)
            return "a data record's lengths differ from its size";
        // The client numbers its records from 1, while block counts from 0.
        if (number != block + 1 || body.mid(11, 3) != QByteArray::fromHex("c08061"))
            return "a data record's number or header is wrong";
        m_blockLengths.push_back(int(body.size() - 16));
        m_uploaded += body.mid(16);
    }
    if (!SendRecord(StructuredFields(Field(QByteArray::fromHex("d04112")))))
        return "send failed";
    if (const char* failure = ExpectDft(QByteArray::fromHex("0005d04109")))
        return failure;
    return DftMessage(m_script.completeMessage);
}

// ---- CUT ----

bool IndFileHost::SendFrame(const QByteArray& cells)
{
    // The two 0x40 bytes are address 0, so the first byte of the cells lands in the screen's top
    // left corner. Erase/Write clears what the previous frame left.
    return SendRecord(QByteArray() + char(kEraseWrite) + char(kWcc) + char(kSba) + '\x40' + '\x40'
                      + cells);
}

const char* IndFileHost::CutMessage(const QByteArray& message)
{
    if (!SendFrame(EbcdicText("Caam") + EbcdicText(message) + Ebcdic('$')))
        return "send failed";
    bool enter = false;
    // Enter and the cancel are both accepted here, as the transfer is ending either way.
    if (const char* failure = ExpectAid(enter))
        return failure;
    if (!SendRecord(QByteArray() + char(kEraseWrite) + char(kWcc) + EbcdicText("READY")))
        return "send failed";
    return "";
}

// Unlike in ExpectDft(), a cancel is no failure text here: the result is null with enter false,
// and the caller has to look at enter.
const char* IndFileHost::ExpectAid(bool& enter, QByteArray* record)
{
    QByteArray answer;
    if (!NextClientRecord(answer))
        return "no answer to a frame";
    enter = std::uint8_t(answer[0]) == kAidEnter;
    if (std::uint8_t(answer[0]) == kAidCancel)
        m_cancelSeen = true;
    else if (!enter)
        return "an answer that is neither Enter nor the cancel";
    if (record)
        *record = answer;
    return nullptr;
}

const char* IndFileHost::CutDownload()
{
    if (!SendFrame(EbcdicText("Caaa")))
        return "send failed";
    bool enter = false;
    if (const char* failure = ExpectAid(enter))
        return failure;
    // The set carries over from one frame to the next, and a selector cell is sent only when a
    // byte needs another set.
    char set = CutCodec::kSetDisplay;
    int block = 0;
    for (qsizetype at = 0; at < m_script.download.size(); at += m_script.blockBytes) {
        if (block == m_script.cancelAfterBlocks)
            return CutMessage(m_script.errorMessage);
        // The data begin at cell 5, behind the "A", the attribute and three more cells, which
        // leaves 1915 of the 1920. Each byte takes one cell, or two with a selector, so blockBytes
        // has to be chosen to fit.
        QByteArray cells = EbcdicText("A") + char(kSf) + char(kProtected) + EbcdicText("xxx");
        for (const char c : m_script.download.mid(at, m_script.blockBytes)) {
            const std::uint8_t byte = std::uint8_t(c);
            if (CutCodec::SetOf(byte) != set) {
                set = CutCodec::SetOf(byte);
                cells.append(Ebcdic(set));
            }
            cells.append(char(CutCodec::DisplayOf(byte)));
        }
        if (!SendFrame(cells))
            return "send failed";
        ++block;
        if (const char* failure = ExpectAid(enter))
            return failure;
        if (!enter)
            return CutMessage(m_script.cancelMessage);
    }
    return CutMessage(m_script.completeMessage);
}

const char* IndFileHost::CutUpload()
{
    if (!SendFrame(EbcdicText("Caaa")))
        return "send failed";
    bool enter = false;
    if (const char* failure = ExpectAid(enter))
        return failure;
    QByteArray previous;
    // Starting as true when no repeat is wanted keeps the "<" frame from being sent.
    bool resent = !m_script.resendOnce;
    for (int block = 0;; ++block) {
        if (block == m_script.cancelAfterBlocks)
            return CutMessage(m_script.errorMessage);
        // The repeat is asked for in the second round and uses up a round of the loop, so
        // cancelAfterBlocks counts it like a new block.
        const bool again = !resent && block == 1;
        if (again)
            resent = true;
        // The input field runs from cell 2 to the attribute in the screen's last cell.
        if (!SendFrame(EbcdicText(again ? "<" : "B") + char(kSf) + char(kProtected) + char(kSba)
                       + kLastCell + char(kSf) + char(kProtected)))
            return "send failed";
        QByteArray record;
        if (const char* failure = ExpectAid(enter, &record))
            return failure;
        if (!enter)
            return CutMessage(m_script.cancelMessage);
        // AID, cursor, SBA to cell 2, then the modified field's cells from cell 2 (its nulls
        // skipped): checksum, count high, count low, the data.
        if (record.size() < 9 || std::uint8_t(record[3]) != kSba)
            return "no modified field in the block";
        // Six bytes come off the front: the AID, two of cursor, the SBA and its two address bytes.
        // The size check above leaves at least the three header cells.
        const QByteArray cells = record.mid(6);
        const auto index = [](char cell) {
            for (int i = 0; i < 64; ++i)
                if (Ebcdic(kAlphabet[i]) == cell)
                    return i;
            return -1;
        };
        // Two base-64 digits: 'b' and 'E' are 1 and 36, so the count is 100. It covers the data
        // cells, selectors included, not the three header cells.
        const int count = index(cells[1]) * 64 + index(cells[2]);
        const QByteArray data = cells.mid(3);
        if (count != data.size())
            return "the block's count differs from its cells";
        int checksum = 0;
        for (const char cell : data)
            checksum ^= std::uint8_t(cell);
        // The cells are XORed as they travel, in EBCDIC: C1 and C2 give 03, shown as 'd'. An
        // unknown character has index -1 and can't match a value from 0 to 63.
        if (index(cells[0]) != (checksum & 0x3F))
            return "bad checksum";
        // The repeat must equal the first block in checksum, count and data. It is then dropped,
        // or its bytes would be in m_uploaded twice.
        if (again) {
            if (cells != previous)
                return "the block sent again differs";
            continue;
        }
        previous = cells;
        // The closing "*z" block is recorded as well, with length 2, whereas DftUpload() leaves
        // its end-of-file record out.
        m_blockLengths.push_back(int(data.size()));
        if (data == EbcdicText("*z"))
            break;
        // Each block starts without a set, so its data must open with a selector; here the set
        // doesn't carry over as it does in CutDownload().
        char set = CutCodec::kNoSet;
        for (const char cell : data) {
            const char shown = char(HostCodes().FromHost(std::uint8_t(cell)));
            if (CutCodec::IsSelector(shown)) {
                set = shown;
                continue;
            }
            const int byte = CutCodec::Decode(set, std::uint8_t(cell));
            if (byte < 0)
                return "a data cell before any set";
            m_uploaded.append(char(byte));
        }
    }
    return CutMessage(m_script.completeMessage);
}
