/*
 * Sorts each measured response into a histogram and keeps its running sum and peak, from which the
 * average, the maximum and range counts are worked out on request. The number of responses is not
 * stored: it is the sum of the buckets, so total and buckets must change together. Stop relies on
 * the tick left by the latest Start.
 */
#include "termora/engine/trace/ResponseTimeStats.h"

#include <algorithm>

void ResponseTimeStats::Stop(std::uint32_t tick)
{
    // Unsigned difference: right across a wrap of the tick counter.
    const std::uint32_t elapsed = tick - m_aidTick;
    m_last = elapsed;
    m_maximum = std::max(m_maximum, elapsed);
    m_total += elapsed;
    // 12000 ms gives 12, held to bucket 10.
    ++m_buckets[std::min<std::uint32_t>(elapsed / 1000, kBuckets - 1)];
}

QString ResponseTimeStats::Format(int which) const
{
    std::uint32_t milliseconds = 0;
    if (which == 0) {
        std::uint32_t responses = 0;
        for (std::uint32_t count : m_buckets)
            responses += count;
        milliseconds = m_total / (responses ? responses : 1);
    } else if (which == 1) {
        milliseconds = m_maximum;
    } else {
        return QString();
    }
    return QString::asprintf("%.2d:%.2d.%.1d", int(milliseconds / 60000),
                             int((milliseconds / 1000) % 60), int((milliseconds % 1000) / 100));
}

std::uint32_t ResponseTimeStats::Count(int first, int end) const
{
    end = std::min(end, kBuckets);
    if (end <= 0)
        return 0;
    if (first >= end)
        return m_buckets[std::size_t(end - 1)];
    std::uint32_t count = 0;
    for (int bucket = std::max(first, 0); bucket < end; ++bucket)
        count += m_buckets[std::size_t(bucket)];
    return count;
}

// The last time and the AID's tick stay as they are.
void ResponseTimeStats::Reset()
{
    m_buckets.fill(0);
    m_total = 0;
    m_maximum = 0;
}
