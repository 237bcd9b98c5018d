#pragma once

#include <QString>

#include <cstdint>

// The amounts of a transfer as the windows and the log show them: sizes in whole kilobytes,
// durations in hours, minutes and seconds, and the statistics line of a run.
namespace TransferAmountText {

// Bytes as kilobytes, rounded up, the thousands grouped: "0KB", "2KB", "1,500KB", "2,500,000KB".
QString Kilobytes(uint64_t bytes);
// "59 secs", "1 mins 1 secs", "1 hours 1 mins 1 secs".
QString Duration(int64_t seconds);
// The statistics line of a run that moved the bytes in the microseconds:
// "28 bytes transferred in 0 sec (10.9 Kbytes/sec.)".
QString Statistics(uint64_t bytes, int64_t microseconds);

} // namespace TransferAmountText
