/*
 * Turns byte counts and times into display text with integer arithmetic alone; no call leaves
 * anything behind for the next.
 */
#include "orvaneftp/engine/transfer/TransferAmountText.h"

namespace TransferAmountText {

QString Kilobytes(uint64_t bytes)
{
    // The remainder decides the rounding, so nothing is added to the byte count that could
    // overflow: 1024 bytes give 1, 1025 give 2.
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

QString Statistics(uint64_t bytes, int64_t microseconds)
{
    // Fractions of a second are dropped before the rate is taken: 28 bytes in 2,500,000
    // microseconds count as 2 seconds, a rate of 140 tenths, shown as 14.0.
    const int64_t seconds = microseconds / 1000000;
    QString time;
    const int64_t hours = seconds / 3600, minutes = (seconds / 60) % 60, rest = seconds % 60;
    if (hours != 0)
        time = QString::asprintf("%d hour %d min %d sec", int(hours), int(minutes), int(rest));
    else if (minutes != 0)
        time = QString::asprintf("%d min %d sec", int(minutes), int(rest));
    else
        time = QString::asprintf("%d sec", int(rest));
    // Tenths of bytes a second over the whole seconds the line shows: a run of 0 seconds has a
    // rate of 0, as its time says no time passed.
    const uint64_t rate = seconds > 0 ? bytes * 10 / uint64_t(seconds) : 0;
    // The rate is in tenths, so 10240 stands for 1024 bytes a second, the last value shown without
    // K. A rate of 15360 gives 1 and 5120 / 1024 = 5, shown as 1.5 K.
    const QString rateText = rate <= 10240
                                 ? QString::asprintf("%d.%d ", int(rate / 10), int(rate % 10))
                                 : QString::asprintf("%llu.%d K", (unsigned long long)(rate / 10240),
                                                     int((rate % 10240) / 1024));
    // Plain bytes up to 8192, then K with one decimal cut off, not rounded: 10000 bytes give 9 and
    // 784 * 10 / 1024 = 7, so 9.7 K.
    const QString bytesText = bytes <= 8192 ? QString::asprintf("%d ", int(bytes))
                                            : QString::asprintf("%llu.%d K", (unsigned long long)(bytes / 1024),
                                                                int((bytes % 1024) * 10 / 1024));
    return bytesText + QStringLiteral("bytes transferred in") + u' ' + time + QStringLiteral(" (")
           + rateText + QStringLiteral("bytes/sec.") + u')';
}

} // namespace TransferAmountText
