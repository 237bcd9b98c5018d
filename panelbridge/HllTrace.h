#pragma once
// The trace of WinHLLAPI calls: the caller's parameters before a call, the results after it and
// hexadecimal dumps of the data strings, in "Panelbridge trace.txt" of the current folder.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace panelbridge {

// The name of a function number, or "UNKNOWN".
const char* FunctionNumberName(int function);

// The name of a return code, or "UNKNOWN".
const char* ReturnCodeName(int returnCode);

// "hh:mm:ss.mmm " in UTC.
std::string TraceTimestamp();

// The trace file under the trace lock, emptied by the first block of the process and appended
// to afterwards; nothing when the lock or the file cannot be had.
std::FILE* OpenTraceFile();
void CloseTraceFile(std::FILE* file);

// Lines of 16 bytes: hexadecimal pairs, then the characters from column 49; the label opens the
// first line and its blanked form, ending with the offset, the others.
void TraceHexDump(std::FILE* file, const std::uint8_t* bytes, std::size_t count,
                  const char* label);

// The block before dispatch.
void TraceCall(const std::uint16_t* function, const std::uint8_t* data,
               const std::uint16_t* length, const std::uint16_t* returnCode);

// The block after dispatch; `lengthBefore` is the length word as the caller passed it.
void TraceResult(const std::uint16_t* function, const std::uint8_t* data,
                 const std::uint16_t* length, const std::uint16_t* returnCode,
                 std::uint16_t lengthBefore);

// The empty line that ends a traced call, written after the memory lock is released.
void TraceCallEnd();

} // namespace panelbridge
