#pragma once
// The WinHLLAPI shared area: the bytes Termora (the server) and Panelbridge (the client library)
// exchange every WinHLLAPI request through, with the names of the kernel objects around it.
//
// One named shared-memory object of 0xFFFF bytes per user holds a 64-byte header, 26 session
// records (short names "A" to "Z") and the request area. Every record is packed: the fields sit at
// the offsets below with no padding, several of them unaligned. Readers never take the header's
// offsets as constants: HllSharedView checks them against the mapping before use.
//
// Both sides include this header; the layout is fixed by the static_asserts at the end.

#include <cstddef>
#include <cstdint>

namespace hllshared {

// ---- Names of the kernel objects (platform::SharedMemory, RobustMutex, NamedEvent) ----

// The lock that serialises every user of the shared area, in all processes.
inline constexpr const char* kMemoryLockName = "Termora WinHLLAPI Memory Lock";
// The shared area itself.
inline constexpr const char* kSharedMemoryName = "Termora WinHLLAPI Shared Memory";
// Manual-reset events the client library creates; the emulator opens and pulses them.
inline constexpr const char* kHostNotifyName = "Termora WinHLLAPI Host Notify";
inline constexpr const char* kKeystrokeInterceptName = "Termora WinHLLAPI Keystroke Intercept";

// ---- The request message ----

// Sent (never posted) to the frame window of a session record: wParam the short-name letter,
// lParam the request (function) number; the result's low 16 bits are the return code.
inline constexpr std::uint32_t WM_HLLAPI_REQUEST = 1255;
// The class under which the emulator's main frame takes remote messages
// (platform::RemoteWindowServer / RemoteWindowClient with the record's FrameWindow as handle).
inline constexpr const char* kFrameWindowClass = "hllapi";

// ---- Sizes and the header's values ----

inline constexpr std::size_t kSharedAreaSize = 0xFFFF;
inline constexpr std::uint32_t kRecordsOffset = 64;
inline constexpr std::uint32_t kRecordSize = 80;
inline constexpr std::uint32_t kRequestOffset = 2144;
inline constexpr int kRecordCount = 26;
// The data string's offset inside the request area, and its room in a 0xFFFF-byte area.
inline constexpr std::size_t kRequestDataOffset = 40;
inline constexpr std::size_t kRequestDataRoom = kSharedAreaSize - kRequestOffset - kRequestDataOffset;

#pragma pack(push, 1)

// The first 64 bytes of the area. Written once by whichever side creates the area.
struct HllSharedHeader
{
    std::uint32_t RecordsOffset;   // 64: offset of the record of short name "A"
    std::uint32_t RecordSize;      // 80: size of one record
    std::uint32_t RequestOffset;   // 2144: offset of the request area
    std::uint8_t Reserved[52];
};

// The Query Session Status answer (function 22), as the emulator writes it into the record.
struct HllStatusBlock
{
    char ShortName;                // record +32
    char LongName[8];              // record +33, blank padded
    char SessionType;              // record +41: "D", "E", "F", "G" or "A"
    std::uint8_t Characteristics;  // record +42: 0x80 extended attributes (IBM 3279)
    std::int16_t Rows;             // record +43
    std::int16_t Columns;          // record +45
    std::uint16_t CodePage;        // record +47
    std::uint8_t Reserved;         // record +49
};

// One session record (80 bytes), the record of short name n at RecordsOffset + n x RecordSize.
struct HllSessionRecord
{
    std::uint32_t FrameWindow;            // +0: the emulator's main frame (remote handle); 0 free
    std::uint32_t Reserved1;              // +4
    std::uint32_t OwnerThreadId;          // +8: library: the connected customer thread
    std::uint32_t WindowServicesThreadId; // +12: library: the thread of window services
    std::uint16_t CursorPosition;         // +16: 1-based
    std::uint8_t NotifyFlags;             // +18: 0x80 started, 0x40 PS, 0x20 OIA, 0x10/0x08 updated
    std::uint8_t InterceptFlags;          // +19: 0x80 keystroke intercept, 0x40 AID only, 0x20 close
    std::uint32_t TransferActive;         // +20: file-transfer state (0 none)
    std::uint32_t TransferProgress;       // +24: bytes transferred so far
    std::uint32_t TransferExpected;       // +28: bytes expected in total
    HllStatusBlock Status;                // +32: 18 bytes
    // library: the start times (clock ticks since boot) of the threads at +8 and +12, so that a
    // thread id handed out again to a later thread is not taken for the one recorded; 0 unknown.
    std::uint64_t OwnerStartTime;         // +50
    std::uint64_t WindowServicesStartTime; // +58
    std::uint8_t Reserved2[14];           // +66
};

// The request area at RequestOffset (one for all callers; used only while holding the lock).
struct HllRequestArea
{
    std::uint16_t Length;                 // +0: data length, count or result value; in and out
    std::uint16_t Position;               // +2: presentation-space position, 1-based
    std::uint32_t Flags;                  // +4: the caller's session-parameter bits
    std::uint8_t Reserved[32];            // +8
    std::uint8_t Data[1];                 // +40: the data string; runs to the end of the area
};

#pragma pack(pop)

// NotifyFlags bits (record +18).
inline constexpr std::uint8_t kNotifyActive = 0x80;
inline constexpr std::uint8_t kNotifyOnPs = 0x40;
inline constexpr std::uint8_t kNotifyOnOia = 0x20;
inline constexpr std::uint8_t kNotifyPsUpdated = 0x10;
inline constexpr std::uint8_t kNotifyOiaUpdated = 0x08;
// InterceptFlags bits (record +19).
inline constexpr std::uint8_t kInterceptActive = 0x80;
inline constexpr std::uint8_t kInterceptAidOnly = 0x40;
inline constexpr std::uint8_t kCloseInterceptActive = 0x20;

// Session-parameter flags of HllRequestArea::Flags that the server tests.
inline constexpr std::uint32_t kFlagNoReset = 0x1000000;
inline constexpr std::uint32_t kFlagTraceOn = 0x800000;
inline constexpr std::uint32_t kFlagEab = 0x400000;
inline constexpr std::uint32_t kFlagXlate = 0x200000;
inline constexpr std::uint32_t kFlagConPhys = 0x100000; // Connect PS brings the window to the front
inline constexpr std::uint32_t kFlagNewOia = 0x80000;
inline constexpr std::uint32_t kFlagCfgSize = 0x40000;
inline constexpr std::uint32_t kFlagDisplay = 0x20000;
inline constexpr std::uint32_t kFlagAttrb = 0x8000000;

static_assert(sizeof(HllSharedHeader) == kRecordsOffset);
static_assert(offsetof(HllSharedHeader, RecordsOffset) == 0);
static_assert(offsetof(HllSharedHeader, RecordSize) == 4);
static_assert(offsetof(HllSharedHeader, RequestOffset) == 8);

static_assert(sizeof(HllStatusBlock) == 18);
static_assert(sizeof(HllSessionRecord) == kRecordSize);
static_assert(offsetof(HllSessionRecord, FrameWindow) == 0);
static_assert(offsetof(HllSessionRecord, OwnerThreadId) == 8);
static_assert(offsetof(HllSessionRecord, WindowServicesThreadId) == 12);
static_assert(offsetof(HllSessionRecord, CursorPosition) == 16);
static_assert(offsetof(HllSessionRecord, NotifyFlags) == 18);
static_assert(offsetof(HllSessionRecord, InterceptFlags) == 19);
static_assert(offsetof(HllSessionRecord, TransferActive) == 20);
static_assert(offsetof(HllSessionRecord, TransferProgress) == 24);
static_assert(offsetof(HllSessionRecord, TransferExpected) == 28);
static_assert(offsetof(HllSessionRecord, Status) == 32);
static_assert(offsetof(HllSessionRecord, Status) + offsetof(HllStatusBlock, LongName) == 33);
static_assert(offsetof(HllSessionRecord, Status) + offsetof(HllStatusBlock, SessionType) == 41);
static_assert(offsetof(HllSessionRecord, Status) + offsetof(HllStatusBlock, Characteristics) == 42);
static_assert(offsetof(HllSessionRecord, Status) + offsetof(HllStatusBlock, Rows) == 43);
static_assert(offsetof(HllSessionRecord, Status) + offsetof(HllStatusBlock, Columns) == 45);
static_assert(offsetof(HllSessionRecord, Status) + offsetof(HllStatusBlock, CodePage) == 47);
static_assert(offsetof(HllSessionRecord, OwnerStartTime) == 50);
static_assert(offsetof(HllSessionRecord, WindowServicesStartTime) == 58);
static_assert(offsetof(HllSessionRecord, Reserved2) == 66);

static_assert(offsetof(HllRequestArea, Length) == 0);
static_assert(offsetof(HllRequestArea, Position) == 2);
static_assert(offsetof(HllRequestArea, Flags) == 4);
static_assert(offsetof(HllRequestArea, Data) == kRequestDataOffset);

static_assert(kRecordsOffset + kRecordCount * kRecordSize == kRequestOffset);
static_assert(kRequestDataRoom == 63351);

} // namespace hllshared
