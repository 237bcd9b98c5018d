#pragma once

#include <QString>

#include <cstdint>

// The amounts of a transfer as the windows show them: sizes in whole kilobytes and durations in
// hours, minutes and seconds.
namespace TransferAmountText {

// Bytes as kilobytes, rounded up, the thousands grouped: "0KB", "2KB", "1,500KB", "2,500,000KB".
QString Kilobytes(uint64_t bytes);
// "59 secs", "1 mins 1 secs", "1 hours 1 mins 1 secs".
QString Duration(int64_t seconds);

} // namespace TransferAmountText
