#include "orvaneftp/engine/transfer/TransferAmountText.h"

namespace TransferAmountText {

QString Kilobytes(uint64_t bytes)
{
    const unsigned long long k = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    if (k >= 1000000)
        return QString::asprintf("%llu,%03llu,%03lluKB", k / 1000000, k / 1000 % 1000, k % 1000);
    if (k >= 1000)
        return QString::asprintf("%llu,%03lluKB", k / 1000, k % 1000);
    return QString::asprintf("%lluKB", k);
}

QString Duration(int64_t seconds)
{
    const int hours = int(seconds / 3600), minutes = int((seconds / 60) % 60), rest = int(seconds % 60);
    if (hours > 0)
        return QString::asprintf("%d hours %d mins %d secs", hours, minutes, rest);
    if (minutes > 0)
        return QString::asprintf("%d mins %d secs", minutes, rest);
    return QString::asprintf("%d secs", rest);
}

} // namespace TransferAmountText
