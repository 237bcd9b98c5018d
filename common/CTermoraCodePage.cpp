/*
 * Converts between EBCDIC host codes and Unicode characters, with tables that are built in or
 * loaded from a code page text file. LoadFile passes the file line by line to readLine, which goes
 * from the header to one block and stops at its end; the collected FileContent moves into the
 * members after the last line. ToHost and FromHost use the Unicode tables when there are any, and
 * otherwise go through Windows codes. SetSingleByteTable and SetWindowsCodePage also rebuild the
 * data derived from their argument, so a new table or code page has to be set through them.
 */
#include "common/CTermoraCodePage.h"

#include "common/CodePageConverter.h"
#include "common/FileErrorCause.h"
#include "common/FormatString.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "platform/KeptFile.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kCantOpenText = 20694;      // "Can't open Code Page file %s, error = %u\n"
constexpr std::uint16_t kLoadErrorText = 20695;     // "Error loading Code Page file %s.\n..."

// One entry for each 16-bit code, so a std::uint16_t can index the double-byte and Unicode tables
// without a range check.
constexpr std::size_t kDoubleByteCodes = 0x10000;
constexpr std::uint8_t kHostSubstitute = 0x3F;   // SUB, the host code of unmappable characters
constexpr std::uint8_t kTextUnmapped = 0x6F;     // the reverse table's filler (EBCDIC '?')
constexpr std::uint16_t kHostBlank = 0x40;

// The built-in default: IBM code page 037 as published for the mapping to ISO 8859-1, one to one
// over all 256 codes, with the brackets moved where 3270 keyboards put them: 0xAD '[' (037:
// Y acute), 0xBA Y acute (037: '['), 0xBB diaeresis (037: ']'), 0xBD ']' (037: diaeresis). One
// row per high hexadecimal digit of the host code, 0x00 to 0xF0.
constexpr std::array<std::uint8_t, 256> kDefaultHostToText = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x85, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x0A, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,
    0x20, 0xA0, 0xE2, 0xE4, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0xA2, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0xDF, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0xAC,
    0x2D, 0x2F, 0xC2, 0xC4, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0xA6, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xF8, 0xC9, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xD8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xAB, 0xBB, 0xF0, 0xFD, 0xFE, 0xB1,
    0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xAA, 0xBA, 0xE6, 0xB8, 0xC6, 0xA4,
    0xB5, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1, 0xBF, 0xD0, 0x5B, 0xDE, 0xAE,
    0x5E, 0xA3, 0xA5, 0xB7, 0xA9, 0xA7, 0xB6, 0xBC, 0xBD, 0xBE, 0xDD, 0xA8, 0xAF, 0x5D, 0xB4, 0xD7,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xAD, 0xF4, 0xF6, 0xF2, 0xF3, 0xF5,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0xFC, 0xF9, 0xFA, 0xFF,
    0x5C, 0xF7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0xD6, 0xD2, 0xD3, 0xD5,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xDB, 0xDC, 0xD9, 0xDA, 0x9F,
};
constexpr std::int32_t kDefaultGcsgid = 697;
constexpr std::int32_t kDefaultCpgid = 37;
constexpr std::int32_t kDefaultHostCodePage = 37;

// ---------------------------------------------------------------------------------------------
// Code page files

enum class Block { Header, SingleByte, DoubleByte, Unicode, Done };

// What a file gives, collected while it is read and taken over only when the whole file loaded.
struct FileContent
{
    // Each host code starts as its own character code, so one the file does not list keeps the
    // same number: without a line for it, host code 0x41 gives byte 0x41.
    FileContent()
    {
        for (std::size_t i = 0; i < hostToText.size(); ++i)
            hostToText[i] = static_cast<std::uint8_t>(i);
    }

    std::array<std::uint8_t, 256> hostToText{};
    // Needed beside hostToText because a start value looks just like a value from the file; only
    // these bits tell a repeated code from one not given yet.
    std::bitset<256> hostCodeGiven; // single-byte block: host codes defined
    std::bitset<256> textCodeGiven; // single-byte block: character codes given to a host code
    std::int32_t gcsgid = kDefaultGcsgid;
    std::int32_t cpgid = kDefaultCpgid;
    std::uint32_t windowsCodePage = 0;
    // 0 means not given yet, which lets a CGCSGID line fill it in.
    std::int32_t hostCodePage = 0;
    std::int32_t dbcsGcsgid = 0;
    std::int32_t dbcsCpgid = 0;
    QString description;
    QString alternateName;
    Block block = Block::Header;
    // These stay null until a Begin line asks for a pair. Which pointers are set later decides how
    // characters are converted.
    std::unique_ptr<std::uint16_t[]> windowsToHost;
    std::unique_ptr<std::uint16_t[]> hostToWindows;
    std::unique_ptr<std::uint16_t[]> unicodeToHost;
    std::unique_ptr<std::uint32_t[]> hostToUnicode;
};

// The outcome of one line: read, a load error with its reason, or a block this object may not load.
struct LineOutcome
{
    // 0 when the line was read; otherwise the number of the resource text that ShowLoadError loads
    // to name the reason.
    std::uint16_t reason = 0;
    bool notCapable = false;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The line without its trailing blanks, tabs and line ends: the form error messages quote.
QByteArray trimTrailing(const QByteArray& raw)
{
    qsizetype end = raw.size();
    while (end > 0 && isBlank(raw[end - 1]))
        --end;
    return raw.left(end);
}

// Tokens separated by blanks or tabs; a token that begins with a double quote runs to the next
// double quote, blanks included, and loses both quotes.
QList<QByteArray> tokenize(const QByteArray& line)
{
    QList<QByteArray> tokens;
    qsizetype i = 0;
    const qsizetype size = line.size();
    while (i < size) {
        while (i < size && isBlank(line[i]))
            ++i;
        if (i == size)
            break;
        if (line[i] == '"') {
            const qsizetype close = line.indexOf('"', i + 1);
            const qsizetype end = close < 0 ? size : close;
            tokens.append(line.mid(i + 1, end - i - 1));
            i = close < 0 ? size : close + 1;
            continue;
        }
        const qsizetype start = i;
        while (i < size && !isBlank(line[i]))
            ++i;
        tokens.append(line.mid(start, i - start));
    }
    return tokens;
}

bool isKeyword(const QByteArray& token, const char* keyword)
{
    return token.compare(keyword, Qt::CaseInsensitive) == 0;
}

// A decimal number; text that is not one reads as 0.
std::int32_t decimalValue(const QByteArray& token)
{
    bool ok = false;
    const int value = token.toInt(&ok, 10);
    // A number beyond the int range gives 0 as well, so callers cannot tell a bad value from a
    // written 0.
    return ok ? value : 0;
}

// Hexadecimal digits (1 to 8) as an unsigned number.
std::optional<std::uint32_t> hexValue(const QByteArray& digits)
{
    // Eight digits fill the 32 bits exactly, so the shifts below lose nothing.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up by four bits: "C1" gives 0xC, then 0xC1.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// A character value of a single-byte or DBCS line: one character stands for its byte, 2 to 8
// characters are hexadecimal digits; at most the given maximum.
std::optional<std::uint32_t> characterValue(const QByteArray& token, std::uint32_t maximum)
{
    std::optional<std::uint32_t> value;
    // A lone digit is a character, not a number: "5" gives 0x35, while "05" gives 0x05.
    if (token.size() == 1)
        value = static_cast<unsigned char>(token[0]);
    else if (token.size() >= 2)
        value = hexValue(token);
    // The maximum also keeps table indexes in range: callers pass 0xFF for the tables of 256
    // entries and 0xFFFF for those of 65536.
    if (!value || *value > maximum)
        return std::nullopt;
    return value;
}

// An even count (2 to 8) of hexadecimal digits.
std::optional<std::uint32_t> evenHexValue(const QByteArray& token)
{
    // "C1" and "00C1" are read, "0C1" is not. An empty token passes this test, as 0 is even, and
    // is refused by hexValue.
    if (token.size() % 2 != 0)
        return std::nullopt;
    return hexValue(token);
}

QByteArray withoutTrailingColon(const QByteArray& token)
{
    return token.endsWith(':') ? token.chopped(1) : token;
}

// Text of the file: the ANSI code page.
QString fileText(const QByteArray& bytes)
{
    return platform::decodeWindows1252(bytes);
}

// Takes one header line as a keyword and its values. A keyword that is not known here is passed
// over without an error, and a repeated one replaces the earlier value.
void readHeaderLine(FileContent& content, const QList<QByteArray>& tokens)
{
    const QByteArray& keyword = tokens[0];
    // value() gives an empty array for a missing token, so a keyword alone sets its numbers to 0
    // or its text to empty. Only CodePage without a number changes nothing.
    const QByteArray first = tokens.value(1);
    const QByteArray second = tokens.value(2);
    if (isKeyword(keyword, "CodePage")) {
        if (tokens.size() > 1)
            content.hostCodePage = decimalValue(first);
    } else if (isKeyword(keyword, "Name")) {
        content.description = fileText(first);
    } else if (isKeyword(keyword, "CGCSGID")) {
        content.gcsgid = decimalValue(first);
        content.cpgid = decimalValue(second);
        // Stands in for a missing CodePage line. A CodePage number other than 0 wins in either
        // order: an earlier one makes this test fail, a later one overwrites the value.
        if (content.hostCodePage == 0)
            content.hostCodePage = content.cpgid;
    } else if (isKeyword(keyword, "DBCSCGCSGID")) {
        content.dbcsGcsgid = decimalValue(first);
        content.dbcsCpgid = decimalValue(second);
    } else if (isKeyword(keyword, "WindowsCP")) {
        content.windowsCodePage = static_cast<std::uint32_t>(decimalValue(first));
    } else if (isKeyword(keyword, "Alternate")) {
        content.alternateName = fileText(first);
    }
}

// "Begin", "Begin DBCS" or "Begin UNICODE".
LineOutcome beginBlock(FileContent& content, const QList<QByteArray>& tokens, bool dbcsCapable)
{
    const QByteArray kind = tokens.value(1);
    const bool dbcs = isKeyword(kind, "DBCS");
    const bool unicode = isKeyword(kind, "UNICODE");
    // Any other second word, or none, begins the single-byte block.
    if (!dbcs && !unicode) {
        content.block = Block::SingleByte;
        return {};
    }
    // The reason stays 0, so LoadFile returns false without a message, even with LoadErrors::Show.
    if (!dbcsCapable)
        return {0, true};
    if (dbcs) {
        // make_unique fills the tables with zeros, and FromHost takes 0 as no mapping. Both tables
        // of a pair are created together, because ToHost reads one and FromHost the other.
        content.windowsToHost = std::make_unique<std::uint16_t[]>(kDoubleByteCodes);
        content.hostToWindows = std::make_unique<std::uint16_t[]>(kDoubleByteCodes);
        content.block = Block::DoubleByte;
    } else {
        content.unicodeToHost = std::make_unique<std::uint16_t[]>(kDoubleByteCodes);
        content.hostToUnicode = std::make_unique<std::uint32_t[]>(kDoubleByteCodes);
        content.block = Block::Unicode;
    }
    return {};
}

// "C1 A" (one host code) or "C0: v0 v1 ... v15" (sixteen host codes).
LineOutcome readSingleByteLine(FileContent& content, const QList<QByteArray>& tokens)
{
    const QByteArray& first = tokens[0];
    std::optional<std::uint32_t> hostCode;
    int count = 0;
    if (first.size() == 2) {
        hostCode = hexValue(first);
        count = 1;
    } else if (first.size() == 3 && first[1] == '0' && first[2] == ':') {
        // The digit before the 0 is the high half of the code: "C" gives 0x0C, shifted to 0xC0.
        hostCode = hexValue(first.left(1));
        if (hostCode)
            *hostCode <<= 4;
        count = 16;
    }
    // Reached with a first token of another shape as well as with one that is not hexadecimal.
    if (!hostCode)
        return {CTermoraCodePage::InvalidEbcdicValue};

    for (int i = 0; i < count; ++i) {
        if (tokens.size() <= 1 + i)
            return {CTermoraCodePage::MissingAsciiValue};
        const std::optional<std::uint32_t> value = characterValue(tokens[1 + i], 0xFF);
        if (!value)
            return {CTermoraCodePage::InvalidAsciiValue};
        const std::uint32_t code = *hostCode + static_cast<std::uint32_t>(i);
        // Host codes and characters must both be unique, since SetSingleByteTable also builds the
        // reverse table, where two host codes with one character would leave room for only one.
        // Codes still at their start value are not part of this check.
        if (content.hostCodeGiven.test(code))
            return {CTermoraCodePage::DuplicateEbcdicValue};
        if (content.textCodeGiven.test(*value))
            return {CTermoraCodePage::DuplicateAsciiValue};
        // A line that fails at a later value has already changed the content, which does no harm
        // because LoadFile then drops the whole content.
        content.hostCodeGiven.set(code);
        content.textCodeGiven.set(*value);
        content.hostToText[code] = static_cast<std::uint8_t>(*value);
    }
    return {};
}

// "4040 8140 ..." : the Windows double-byte codes of consecutive host codes.
LineOutcome readDoubleByteLine(FileContent& content, const QList<QByteArray>& tokens)
{
    const std::optional<std::uint32_t> start = evenHexValue(withoutTrailingColon(tokens[0]));
    if (!start || *start > 0xFFFF)
        return {CTermoraCodePage::InvalidEbcdicValue};

    std::uint32_t hostCode = *start;
    // "4040 8140 8141" pairs host code 0x4040 with 0x8140 and 0x4041 with 0x8141. A code given
    // twice is no error here: the later value overwrites the earlier one.
    for (qsizetype i = 1; i < tokens.size(); ++i, ++hostCode) {
        const std::optional<std::uint32_t> value = characterValue(tokens[i], 0xFFFF);
        if (!value)
            return {CTermoraCodePage::InvalidAsciiValue};
        // More values than host codes remain after the start code.
        if (hostCode > 0xFFFF)
            return {CTermoraCodePage::InvalidEbcdicValue};
        content.hostToWindows[hostCode] = static_cast<std::uint16_t>(*value);
        content.windowsToHost[*value] = static_cast<std::uint16_t>(hostCode);
        // Codes below 0x100 also go into the single-byte table, because ToHost looks up characters
        // below 256 in the reverse of that table.
        if (hostCode < 0x100)
            content.hostToText[hostCode] = static_cast<std::uint8_t>(*value & 0xFF);
    }
    return {};
}

// "U+0041 000000C1 ..." : the host codes of consecutive code points.
LineOutcome readUnicodeLine(FileContent& content, const QList<QByteArray>& tokens)
{
    if (!tokens[0].startsWith("U+"))
        return {CTermoraCodePage::InvalidUnicodeValue};
    const QByteArray point = withoutTrailingColon(tokens[0].mid(2));
    std::optional<std::uint32_t> start;
    // One character stands for itself, read in the ANSI code page: "U+A" means U+0041, just like
    // "U+41" and "U+0041".
    if (point.size() == 1) {
        const QString character = fileText(point);
        start = character.isEmpty() ? 0u : character[0].unicode();
    } else if (point.size() >= 2) {
        start = hexValue(point);
    }
    if (!start || *start > 0xFFFF)
        return {CTermoraCodePage::InvalidUnicodeValue};

    std::uint32_t codePoint = *start;
    for (qsizetype i = 1; i < tokens.size(); ++i, ++codePoint) {
        const std::optional<std::uint32_t> value = evenHexValue(tokens[i]);
        // A value holds a direction in its top byte and the host code in its low 16 bits; the byte
        // between them must be 0. 010000C1 is direction 1 with host code 0xC1, and a short C1 has
        // direction 0.
        if (!value || (*value & 0x00FF0000) != 0)
            return {CTermoraCodePage::InvalidEbcdicValue};
        // More values than code points remain after the start point.
        if (codePoint > 0xFFFF)
            return {CTermoraCodePage::InvalidUnicodeValue};
        const std::uint16_t hostCode = static_cast<std::uint16_t>(*value & 0xFFFF);
        // Host code 0 maps nothing but still uses up its code point: "U+0041 C1 00 C3" sets U+0041
        // and U+0043 and leaves U+0042 out.
        if (hostCode == 0)
            continue;
        switch (*value >> 24) {
        case 0:
        case 2: // both ways
            content.unicodeToHost[codePoint] = hostCode;
            content.hostToUnicode[hostCode] = codePoint;
            break;
        case 1:
        case 4: // Unicode to host only
            content.unicodeToHost[codePoint] = hostCode;
            break;
        case 3: // host to Unicode only
            content.hostToUnicode[hostCode] = codePoint;
            break;
        // Other directions are passed over without an error.
        default:
            break;
        }
    }
    return {};
}

// Reads one line of a code page file into the content.
LineOutcome readLine(FileContent& content, const QByteArray& line, bool dbcsCapable)
{
    if (content.block == Block::Done)
        return {};
    qsizetype first = 0;
    while (first < line.size() && isBlank(line[first]))
        ++first;
    // Tested before the line is split, so a star begins a comment inside a block too, and a value
    // line cannot start with one.
    if (first == line.size() || line[first] == '*') // empty line or comment
        return {};
    const QList<QByteArray> tokens = tokenize(line);
    if (tokens.isEmpty())
        return {};

    if (content.block == Block::Header) {
        // Begin counts only in the header. As End leads to Done and not back to the header, a file
        // gives at most one block.
        if (isKeyword(tokens[0], "Begin"))
            return beginBlock(content, tokens, dbcsCapable);
        readHeaderLine(content, tokens);
        return {};
    }
    // Tested before the readers of the blocks, each of which would refuse the word as an invalid
    // code.
    if (isKeyword(tokens[0], "End")) {
        content.block = Block::Done;
        return {};
    }
    switch (content.block) {
    case Block::SingleByte:
        return readSingleByteLine(content, tokens);
    case Block::DoubleByte:
        return readDoubleByteLine(content, tokens);
    case Block::Unicode:
        return readUnicodeLine(content, tokens);
    case Block::Header:
    case Block::Done:
        break;
    }
    return {};
}

// Opens the file for reading; 0 or the errno of the failure. A folder is refused with EISDIR.
int openForReading(const QString& path, QFile& file)
{
    // A code page of a folder Termora keeps: the user's own file that nobody else may write.
    int fd = -1;
    if (const int failed = platform::KeptFile::Open(QFile::encodeName(path).constData(), fd); failed != 0)
        return failed;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        // errno is read before close, which may change it. The folder test is needed because
        // opening a folder for reading can succeed.
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(fd);
        return error;
    }
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    return 0;
}

} // namespace

CTermoraCodePage::CTermoraCodePage(bool dbcsCapable) : m_dbcsCapable(dbcsCapable)
{
    SetDefault();
}

CTermoraCodePage::~CTermoraCodePage() = default;

void CTermoraCodePage::SetDefault()
{
    // ToHost and FromHost prefer these tables to the single-byte ones, so they must go or the
    // default would not take effect.
    FreeOptionalTables();
    SetSingleByteTable(kDefaultHostToText);
    m_filePath.clear();
    m_description = LoadResourceString(CTermoraCodePage::kDefaultDescriptionText);
    m_gcsgid = kDefaultGcsgid;
    m_cpgid = kDefaultCpgid;
    SetWindowsCodePage(0);
    m_hostCodePage = kDefaultHostCodePage;
    m_dbcsGcsgid = 0;
    m_dbcsCpgid = 0;
}

void CTermoraCodePage::SetSingleByteTable(const std::array<std::uint8_t, 256>& hostToText)
{
    m_hostToText = hostToText;
    // Characters without a host code keep the filler. The loop runs upwards, so the highest of
    // several host codes with one character wins: in a file whose only line is "C1 A", host codes
    // 0x41 and 0xC1 both give 0x41, and the reverse entry of 0x41 ends as 0xC1.
    m_textToHost.fill(kTextUnmapped);
    for (std::size_t host = 0; host < m_hostToText.size(); ++host)
        m_textToHost[m_hostToText[host]] = static_cast<std::uint8_t>(host);
    // Character 0 goes to host code 0 whatever the table says, even if no host code or a different
    // one maps to it.
    m_textToHost[0] = 0;
}

void CTermoraCodePage::FreeOptionalTables()
{
    m_windowsToHost.reset();
    m_hostToWindows.reset();
    m_unicodeToHost.reset();
    m_hostToUnicode.reset();
    // Says that a double-byte or Unicode pair is present, so it is cleared together with them.
    m_doubleByte = false;
}

void CTermoraCodePage::SetWindowsCodePage(std::uint32_t codePage)
{
    // Set before the loop, because WindowsCodeToChar reads it. The 256 results are kept so that
    // FromHost needs no conversion for single-byte codes.
    m_windowsCodePage = codePage;
    for (std::size_t byte = 0; byte < m_byteChars.size(); ++byte)
        m_byteChars[byte] = WindowsCodeToChar(static_cast<std::uint16_t>(byte));
}

char16_t CTermoraCodePage::WindowsCodeToChar(std::uint16_t code) const
{
    QByteArray bytes;
    // The high byte goes first, as the lead byte: 0x8140 becomes 81 40. A code up to 0xFF is a
    // single byte.
    if (code > 0xFF)
        bytes.append(static_cast<char>(code >> 8));
    bytes.append(static_cast<char>(code & 0xFF));
    // A byte sequence the code page does not define (a lead byte alone, an unassigned pair) has
    // no character.
    const QString text = CodePageConverter::fromBytes(bytes, m_windowsCodePage);
    if (text.isEmpty() || text[0] == QChar(QChar::ReplacementCharacter))
        return u'?';
    return text[0].unicode();
}

bool CTermoraCodePage::LoadFile(const QString& path, LoadErrors errors)
{
    FreeOptionalTables();
    if (path.isEmpty()) {
        SetDefault();
        return true;
    }

    const bool show = errors == LoadErrors::Show;
    const auto showOpenError = [&path, show](int error) {
        if (!show)
            return;
        const auto cause = static_cast<unsigned>(FileErrorCauseFromErrno(error, path));
        platform::messageBox(FormatString(LoadResourceString(kCantOpenText), path, cause),
                             QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
    };
    QFile file;
    if (const int error = openForReading(path, file)) {
        showOpenError(error);
        return false;
    }

    FileContent content;
    int lineNumber = 0;
    // Ends at the End line; what follows it in the file is not read.
    while (!file.atEnd() && content.block != Block::Done) {
        const QByteArray line = trimTrailing(file.readLine());
        // Counts from 1 and includes comments and empty lines, so the number in a message is the
        // line's place in the file.
        ++lineNumber;
        const LineOutcome outcome = readLine(content, line, m_dbcsCapable);
        if (outcome.notCapable)
            return false;
        if (outcome.reason != 0) {
            if (show)
                ShowLoadError(outcome.reason, lineNumber, path, fileText(line));
            return false;
        }
    }
    // A file that stops being readable half-way is not taken for a shorter one.
    if (file.error() != QFileDevice::NoError) {
        showOpenError(EIO);
        return false;
    }

    // The single-byte tables change only here, after the last line was read, so a bad line cannot
    // leave them half replaced.
    SetSingleByteTable(content.hostToText);
    m_windowsToHost = std::move(content.windowsToHost);
    m_hostToWindows = std::move(content.hostToWindows);
    m_unicodeToHost = std::move(content.unicodeToHost);
    m_hostToUnicode = std::move(content.hostToUnicode);
    // Tests the members, so it has to follow the moves, which leave the pointers in content null.
    m_doubleByte = m_hostToWindows || m_hostToUnicode;
    m_filePath = path;
    m_description = content.description;
    m_gcsgid = content.gcsgid;
    m_cpgid = content.cpgid;
    SetWindowsCodePage(content.windowsCodePage);
    m_hostCodePage = content.hostCodePage;
    m_dbcsGcsgid = content.dbcsGcsgid;
    m_dbcsCpgid = content.dbcsCpgid;

    // The alternate code page lies in this file's folder; a name that would lead elsewhere keeps
    // only its last component.
    const qsizetype folderEnd = path.lastIndexOf(u'/');
    // A path without a slash names no folder to look in, so it gives no alternate.
    if (!content.alternateName.isEmpty() && folderEnd >= 0) {
        // lastIndexOf gives -1 when there is no separator, and the + 1 makes that 0, the whole
        // name. Both kinds of slash count: beside /cp/a.txt, the names b.txt, sub/b.txt and
        // ..\b.txt all lead to /cp/b.txt.
        const qsizetype nameStart = std::max(content.alternateName.lastIndexOf(u'/'),
                                             content.alternateName.lastIndexOf(u'\\'))
                                    + 1;
        const QString name = content.alternateName.mid(nameStart);
        // The two dot names mean the folder itself and the one above it, not a file in the folder.
        if (!name.isEmpty() && name != u"." && name != u"..")
            m_alternatePath = path.left(folderEnd + 1) + name;
    }
    return true;
}

void CTermoraCodePage::CopyFrom(const CTermoraCodePage& other)
{
    if (&other == this)
        return;
    // Each object owns its tables, so all 65536 entries are copied, not shared. A table already
    // allocated here is filled again instead of being replaced.
    const auto copyTable = [](const auto& source, auto& target) {
        using Entry = std::remove_reference_t<decltype(source[0])>;
        if (!target)
            target = std::make_unique<std::remove_const_t<Entry>[]>(kDoubleByteCodes);
        std::copy_n(source.get(), kDoubleByteCodes, target.get());
    };
    // A pair is copied only whole; a pair the source lacks must not survive here, or the
    // conversions would go on using the tables of the code page loaded before.
    const auto copyPair = [&copyTable](const auto& source1, const auto& source2, auto& target1,
                                       auto& target2) {
        if (source1 && source2) {
            copyTable(source1, target1);
            copyTable(source2, target2);
        } else {
            target1.reset();
            target2.reset();
        }
    };

    m_textToHost = other.m_textToHost;
    m_hostToText = other.m_hostToText;
    m_filePath = other.m_filePath;
    m_description = other.m_description;
    m_gcsgid = other.m_gcsgid;
    m_cpgid = other.m_cpgid;
    m_windowsCodePage = other.m_windowsCodePage;
    // Copied instead of being rebuilt through SetWindowsCodePage, since it belongs to the code
    // page copied just before.
    m_byteChars = other.m_byteChars;
    m_hostCodePage = other.m_hostCodePage;
    m_dbcsGcsgid = other.m_dbcsGcsgid;
    m_dbcsCpgid = other.m_dbcsCpgid;
    copyPair(other.m_windowsToHost, other.m_hostToWindows, m_windowsToHost, m_hostToWindows);
    copyPair(other.m_unicodeToHost, other.m_hostToUnicode, m_unicodeToHost, m_hostToUnicode);
    m_dbcsCapable = other.m_dbcsCapable;
    // Checked against the tables that arrived, so the flag cannot promise a pair that copyPair
    // left out.
    m_doubleByte = other.m_doubleByte && (m_hostToWindows || m_hostToUnicode);
}

std::uint16_t CTermoraCodePage::ToHost(char32_t character) const
{
    // A loaded Unicode table answers alone, without the Windows code page. It ends at 0xFFFF, so a
    // character beyond that gets the substitute and never becomes an index.
    if (m_unicodeToHost)
        return character > 0xFFFF ? kHostSubstitute : m_unicodeToHost[character];
    // Characters below 256 serve directly as byte values, without a conversion: with the default
    // table, 'A' (0x41) gives host code 0xC1.
    if (character < 256)
        return m_textToHost[character];

    const QByteArray bytes = CodePageConverter::toBytes(QString::fromUcs4(&character, 1),
                                                        m_windowsCodePage);
    std::uint32_t code = 0;
    for (const char byte : bytes) {
        // Joins the bytes with the first one highest: 81 40 becomes 0x8140. A sequence that needs
        // more than 16 bits has no place in the table.
        code = code << 8 | static_cast<unsigned char>(byte);
        if (code > 0xFFFF)
            return kHostSubstitute;
    }
    if (code == 0)
        return kHostSubstitute;
    // A character above 255 can still be a single byte: in Windows-1252 the euro sign U+20AC is
    // byte 0x80, for which the default table has host code 0x20.
    if (code < 256)
        return m_textToHost[code];
    return m_windowsToHost ? m_windowsToHost[code] : kHostSubstitute;
}

char16_t CTermoraCodePage::FromHost(std::uint16_t hostCode) const
{
    if (m_hostToUnicode) {
        const std::uint32_t entry = m_hostToUnicode[hostCode];
        // 0 marks a missing entry, except at host code 0, where it is the character itself.
        if (hostCode != 0 && entry == 0)
            return u'?';
        return static_cast<char16_t>(entry & 0xFFFF);
    }
    if (hostCode < 256) {
        std::uint8_t byte = m_hostToText[hostCode];
        // The double-byte table also decides codes below 256. One it leaves out shows what host
        // code 0x40 shows, not the same-number character that m_hostToText has for codes that were
        // never listed.
        if (m_doubleByte && m_hostToWindows) {
            const std::uint16_t entry = m_hostToWindows[hostCode];
            const std::uint16_t used = entry != 0 ? entry : m_hostToWindows[kHostBlank];
            byte = static_cast<std::uint8_t>(used & 0xFF);
        }
        return m_byteChars[byte];
    }
    // Host codes from 0x100 up exist only in the double-byte table, so without that table or an
    // entry in it there is no character to give.
    if (!m_hostToWindows || m_hostToWindows[hostCode] == 0)
        return u'?';
    return WindowsCodeToChar(m_hostToWindows[hostCode]);
}

QString CTermoraCodePage::HostBytesToString(QByteArrayView hostBytes) const
{
    // Each host byte gives exactly one character, so the size is known beforehand and the loop
    // fills the whole uninitialized string.
    QString text(hostBytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : hostBytes)
        *out++ = QChar(FromHost(static_cast<unsigned char>(byte)));
    return text;
}

QString CTermoraCodePage::StringToHost(QStringView text) const
{
    // The string serves as a row of 16-bit host codes, not as text: with the default table "A"
    // gives one element, 0x00C1. toUcs4 joins surrogate pairs, so such a pair becomes one code and
    // the result can be shorter than the text.
    QString host;
    host.reserve(text.size());
    for (const char32_t character : text.toUcs4())
        host.append(QChar(ToHost(character)));
    return host;
}

void CTermoraCodePage::ShowLoadError(std::uint16_t reasonId, int lineNumber, const QString& path,
                                     const QString& lineText)
{
    // The arguments have to match the places in the resource text in number and order. The last
    // one turns the reason's number into its words.
    platform::messageBox(FormatString(LoadResourceString(kLoadErrorText), path, lineNumber,
                                      lineText, LoadResourceString(reasonId)),
                         QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}
