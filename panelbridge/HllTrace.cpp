/*
 * Writes a readable record of each traced call to a text file: the parameters before it, the
 * results after it and an empty line at the end. Each of these blocks takes the trace lock, opens
 * the file, writes and closes again, so blocks of other threads can stand between a call and its
 * result. How much of the data string is dumped depends on the function number, through one table
 * of sizes for input and one for output. When the lock or the file cannot be had, the block is
 * left out and the call itself is not affected.
 */
#include "panelbridge/HllTrace.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSharedMemory.h"
#include "panelbridge/HllStrings.h"
#include "panelbridge/HllThreadParameters.h"
#include "panelbridge/HllTraceLock.h"
#include "platform/WritePlace.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panelbridge {

namespace {

struct CodeName
{
    int code;
    const char* name;
};

// Searched in order, the first match wins.
constexpr CodeName kHllFunctionNameTable[] = {
    {0, "OEMFUNCTION"},
    {1, "CONNECTPS"},
    {2, "DISCONNECTPS"},
    {3, "SENDKEY"},
    {4, "WAIT"},
    {5, "COPYPS"},
    {6, "SEARCHPS"},
    {7, "QUERYCURSORLOC"},
    {8, "COPYPSTOSTR"},
    {9, "SETSESSIONPARAMETERS"},
    {10, "QUERYSESSIONS"},
    {11, "RESERVE"},
    {12, "RELEASE"},
    {13, "COPYOIA"},
    {14, "QUERYFIELDATTRIBUTE"},
    {15, "COPYSTRTOPS"},
    {17, "STORAGEMGR"},
    {18, "PAUSE"},
    {20, "QUERYSYSTEM"},
    {21, "RESETSYSTEM"},
    {22, "QUERYSESSIONSTATUS"},
    {23, "STARTHOSTNOTIFICATION"},
    {24, "QUERYHOSTUPDATE"},
    {25, "STOPHOSTNOTIFICATION"},
    {30, "SEARCHFIELD"},
    {31, "FINDFIELDPOSITION"},
    {32, "FINDFIELDLENGTH"},
    {33, "COPYSTRINGTOFIELD"},
    {34, "COPYFIELDTOSTRING"},
    {40, "SETCURSOR"},
    {41, "STARTCLOSEINTERCEPT"},
    {42, "QUERYCLOSEINTERCEPT"},
    {43, "STOPCLOSEINTERCEPT"},
    {50, "STARTKSINTERCEPT"},
    {51, "GETKEY"},
    {52, "POSTINTERCEPTSTATUS"},
    {53, "STOPKSINTERCEPT"},
    {60, "LOCKPSAPI"},
    {61, "LOCKWSAPI"},
    {90, "SENDFILE"},
    {91, "RECEIVEFILE"},
    {99, "CONVERT"},
    {101, "CONNECTWINDOWSERVICES"},
    {102, "DISCONNECTWINDOWSERVICES"},
    {103, "QUERYWINDOWCOORDINATES"},
    {104, "WINDOWSTATUS"},
    {105, "CHANGEPSNAME"},
    {120, "CONNECTSTRFLDS"},
    {121, "DISCONSTRFLDS"},
    {122, "QUERYCOMMBUFSIZ"},
    {123, "ALLOCCOMMBUFF"},
    {124, "FREECOMMBUFF"},
    {125, "GETREQUESTCOMP"},
    {126, "READSTRFLDS"},
    {127, "WRITESTRFLDS"},
};
// The count has to be changed together with the table.
static_assert(std::size(kHllFunctionNameTable) == 55);

// Codes 1, 2 and 4 have two names; the first is the one written.
constexpr CodeName kHllReturnCodeNameTable[] = {
    {0, "WHLLOK"},
    {1, "WHLLNOTCONNECTED"},
    {1, "WHLLBLOCKNOTAVAIL"},
    {2, "WHLLPARAMETERERROR"},
    {2, "WHLLBLOCKIDINVALID"},
    {3, "WHLLFTXCOMPLETE"},
    {4, "WHLLPSBUSY"},
    {4, "WHLLFTXSEGMENTED"},
    {5, "WHLLINHIBITED"},
    {7, "WHLLTRUNCATED"},
    {8, "WHLLNOTAVAILABLE"},
    {9, "WHLLSYSERROR"},
    {10, "WHLLNOTSUPPORTED"},
    {11, "WHLLUNAVAILABLE"},
    {12, "WHLLPSENDED"},
    {20, "WHLLUNDEFINEDKEY"},
    {21, "WHLLOIAUPDATE"},
    {22, "WHLLPSUPDATE"},
    {23, "WHLLBOTHUPDATE"},
    {24, "WHLLNOFIELD"},
    {25, "WHLLNOKEYSTROKES"},
    {26, "WHLLPSCHANGED"},
    {27, "WHLLFTXABORTED"},
    {28, "WHLLZEROLENFIELD"},
    {31, "WHLLKEYOVERFLOW"},
    {32, "WHLLSFACONN"},
    {34, "WHLLTRANCANCLI"},
    {35, "WHLLTRANCANCL"},
    {36, "WHLLHOSTCLOST"},
    {37, "WHLLOKDISABLED"},
    {38, "WHLLNOTCOMPLETE"},
    {39, "WHLLSFDDM"},
    {40, "WHLLSFDPEND"},
    {41, "WHLLBUFFINUSE"},
    {42, "WHLLNOMATCH"},
    {43, "WHLLLOCKERROR"},
    {301, "WHLLINVALIDFUNCTIONNUM"},
    {302, "WHLLFILENOTFOUND"},
    {305, "WHLLACCESSDENIED"},
    {308, "WHLLMEMORY"},
    {310, "WHLLINVALIDENVIRONMENT"},
    {311, "WHLLINVALIDFORMAT"},
    {9998, "WHLLINVALIDPSID"},
    {9999, "WHLLINVALIDRC"},
};
static_assert(std::size(kHllReturnCodeNameTable) == 44);

constexpr const char* kTraceFileName = "Panelbridge trace.txt";

// Set once the first block of this process has emptied the file.
std::atomic<bool> g_traceFileCreated{false};

// A code without an entry gives a text and not null, so the callers can print the result directly.
const char* LookUp(const CodeName* table, std::size_t size, int code)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (table[i].code == code)
            return table[i].name;
    }
    return "UNKNOWN";
}

// Bytes of the data string dumped before the call.
std::size_t InputCount(std::uint16_t function, const std::uint8_t* data, std::uint16_t length)
{
    // Functions that read a fixed part of the data string get that size whatever the length word
    // says; those that take a caller string have it measured.
    switch (function) {
    case 1: case 22: case 24: case 25: case 41: case 42: case 43: case 51: case 53: case 101:
    case 102: case 103:
        return 1;
    case 3: case 6: case 15: case 30: case 33: case 90: case 91: {
        // Without a parameter block the flags and the EOT character are unknown, so the length
        // word is taken as it stands.
        const HllThreadParameters* parameters = CurrentThreadParameters();
        if (!parameters)
            return length;
        // The scan reads no further than the function itself would.
        const bool keys = function == 3 || function == 90 || function == 91;
        // Key strings and transfer commands are cut at 255 bytes, the longest command
        // RunFileTransfer accepts; other strings at the room of the request area.
        const std::size_t limit = keys ? 255 : RequestDataRoom();
        // A string without its EOT character measures limit + 1, and a length word may be larger
        // still. The minimum keeps the dump within the limit: 300 bytes given to function 3 are
        // dumped as 255.
        return std::min(CallerStringLength(data, length, *parameters, limit), limit);
    }
    case 9: case 105:
        return length;
    case 23:
        return 7;
    case 31: case 32: case 52: case 99:
        return 2;
    case 50:
        return 6;
    case 104:
        return 20;
    // Zero means that TraceCall writes no String lines at all.
    default:
        return 0;
    }
}

// Bytes of the data string dumped after the call.
std::size_t OutputCount(std::uint16_t function, std::uint16_t length, std::uint16_t lengthBefore)
{
    // The fixed sizes have to agree with what the handlers write, such as 35 bytes for Query
    // System and 18 for Query Session Status.
    switch (function) {
    case 5:
        return RequestAreaLength();
    // Here the length word as it stands after the call gives the size.
    case 8: case 13: case 34:
        return length;
    // After the call the length word holds the number of sessions, not bytes. A count of 3 with a
    // length of 24 before the call gives the smaller of 36 and 24, so the dump stays inside the
    // caller's buffer.
    case 10:
        // Only the entries that fitted were written.
        return std::min<std::size_t>(12u * length, lengthBefore);
    case 20:
        return 35;
    case 22:
        return 18;
    case 41:
        return 5;
    case 51:
        return 8;
    case 103:
        return 17;
    case 104:
        return 20;
    default:
        return 0;
    }
}

} // namespace

const char* FunctionNumberName(int function)
{
    return LookUp(kHllFunctionNameTable, std::size(kHllFunctionNameTable), function);
}

const char* ReturnCodeName(int returnCode)
{
    return LookUp(kHllReturnCodeNameTable, std::size(kHllReturnCodeNameTable), returnCode);
}

std::string TraceTimestamp()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    ::gmtime_r(&now.tv_sec, &parts);
    char text[64];
    // The milliseconds are cut off, not rounded, so they stay within 999. The blank at the end
    // lets the callers append their text directly.
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d.%.3d ", parts.tm_hour, parts.tm_min,
                  parts.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
    return text;
}

// A file that is returned comes with the trace lock held, and CloseTraceFile must follow to give
// both back. When null is returned, the lock is no longer held for this block and nothing needs
// closing.
std::FILE* OpenTraceFile()
{
    if (!AcquireTraceLock())
        return nullptr;
    // Read under the lock, so two threads of this process cannot both take themselves for the
    // first and empty the file twice.
    const bool first = !g_traceFileCreated.load();
    // Typed passwords can reach the trace: only the user may read it. The name is taken by the
    // rule for every written name (another user's link, pipe or file in a folder others may
    // write is refused), opened without waiting, and only a regular file is traced into: a pipe
    // there would hold every call.
    platform::WritePlace place;
    int descriptor = -1;
    struct stat status{};
    // A file whose kind cannot be determined is treated like one that is not regular: it is closed
    // and this block is not traced.
    if (place.Open(kTraceFileName, O_CREAT | (first ? O_TRUNC : O_APPEND), S_IRUSR | S_IWUSR, descriptor) == 0
        && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(descriptor);
        descriptor = -1;
    }
    // From here the stream owns the descriptor, and fclose closes it. If fdopen fails the
    // descriptor is still ours, hence the separate close below.
    std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, first ? "w" : "a") : nullptr;
    if (!file) {
        if (descriptor >= 0)
            ::close(descriptor);
        ReleaseTraceLock();
        return nullptr;
    }
    // The mode given at opening counts only for a file that is created; a file left from an
    // earlier run may have wider rights, which are narrowed here. The flag is set only now, so a
    // failed first attempt leaves the emptying to the next block.
    if (first) {
        ::fchmod(descriptor, S_IRUSR | S_IWUSR);
        g_traceFileCreated = true;
    }
    return file;
}

void CloseTraceFile(std::FILE* file)
{
    // Closing flushes the buffered text, so it has to come before the release: otherwise another
    // writer's block could land in the middle of this one.
    std::fclose(file);
    ReleaseTraceLock();
}

void TraceHexDump(std::FILE* file, const std::uint8_t* bytes, std::size_t count,
                  const char* label)
{
    std::string lineLabel = label;
    for (std::size_t offset = 0; offset < count; offset += 16) {
        // Sixteen groups of three columns fill 0 to 47, column 48 stays blank and the characters
        // take 49 to 64.
        char line[66];
        std::memset(line, ' ', sizeof line);
        if (offset > 0) {
            // Blanking the label keeps its width, so the bytes of later lines stand under those of
            // the first. The offset then replaces its last five characters, for example 0010: on
            // the second line.
            std::fill(lineLabel.begin(), lineLabel.end(), ' ');
            char place[24];
            std::snprintf(place, sizeof place, "%.4zx:", offset);
            if (lineLabel.size() >= 5)
                lineLabel.replace(lineLabel.size() - 5, 5, place);
            else
                lineLabel = place;
        }
        // The last line may be short: 20 bytes give a second group of 4, whose line is cut after
        // column 52.
        const std::size_t group = std::min<std::size_t>(16, count - offset);
        for (std::size_t i = 0; i < group; ++i) {
            const std::uint8_t byte = bytes[offset + i];
            static constexpr char kHex[] = "0123456789abcdef";
            line[3 * i] = kHex[byte >> 4];
            line[3 * i + 1] = kHex[byte & 0xF];
            // Printable in the C locale.
            line[49 + i] = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        }
        // The line has no terminating zero; the precision tells fprintf where to stop.
        std::fprintf(file, "%s %.*s\n", lineLabel.c_str(), static_cast<int>(49 + group), line);
    }
}

void TraceCall(const std::uint16_t* function, const std::uint8_t* data,
               const std::uint16_t* length, const std::uint16_t* returnCode)
{
    std::FILE* file = OpenTraceFile();
    if (!file)
        return;
    // One stamp serves the whole block, so its lines show the same time even when writing is slow.
    const std::string stamp = TraceTimestamp();
    const char* s = stamp.c_str();
    // The addresses are printed even when they are null; the values behind them are read further
    // down only after a test.
    std::fprintf(file, "%sWinHLLAPI call parms: %.8" PRIxPTR " %.8" PRIxPTR " %.8" PRIxPTR
                       " %.8" PRIxPTR "\n",
                 s, reinterpret_cast<std::uintptr_t>(function),
                 reinterpret_cast<std::uintptr_t>(data), reinterpret_cast<std::uintptr_t>(length),
                 reinterpret_cast<std::uintptr_t>(returnCode));
    std::fprintf(file, "%s           Thread Id: %.8x\n", s, CurrentThreadId());
    if (function)
        std::fprintf(file, "%s            Function: %d (%s)\n", s, *function,
                     FunctionNumberName(*function));
    if (function && data) {
        // A missing length word counts as 0.
        const std::size_t count = InputCount(*function, data, length ? *length : 0);
        if (count != 0) {
            char label[64];
            std::snprintf(label, sizeof label, "%s              String:", s);
            TraceHexDump(file, data, count, label);
        }
    }
    if (length)
        std::fprintf(file, "%s         Data length: %d\n", s, *length);
    if (returnCode)
        std::fprintf(file, "%s         PS Position: %d\n", s, *returnCode);
    CloseTraceFile(file);
}

// The length word has been overwritten by the call at this point, which is why the earlier value
// comes as its own parameter; OutputCount needs it for function 10.
void TraceResult(const std::uint16_t* function, const std::uint8_t* data,
                 const std::uint16_t* length, const std::uint16_t* returnCode,
                 std::uint16_t lengthBefore)
{
    std::FILE* file = OpenTraceFile();
    if (!file)
        return;
    const std::string stamp = TraceTimestamp();
    const char* s = stamp.c_str();
    if (function && data) {
        const std::size_t count = OutputCount(*function, length ? *length : 0, lengthBefore);
        if (count != 0) {
            char label[64];
            std::snprintf(label, sizeof label, "%s     Returned string:", s);
            TraceHexDump(file, data, count, label);
        }
    }
    if (length)
        std::fprintf(file, "%s     Returned length: %d\n", s, *length);
    if (returnCode)
        std::fprintf(file, "%s         Return code: %d (%s)\n", s, *returnCode,
                     ReturnCodeName(*returnCode));
    CloseTraceFile(file);
}

void TraceCallEnd()
{
    std::FILE* file = OpenTraceFile();
    if (!file)
        return;
    std::fputs("\n", file);
    CloseTraceFile(file);
}

} // namespace panelbridge
