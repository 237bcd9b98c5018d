#pragma once
// ResponseTimeStats: how long the host takes to answer the AIDs a session sends. The times fall
// into eleven buckets of whole seconds (the last one: ten seconds and more); the average, the
// maximum and the last time are kept. Times are millisecond tick counts, which may wrap.

#include <QString>
#include <array>
#include <cstdint>

class ResponseTimeStats
{
public:
    static constexpr int kBuckets = 11;

    // An AID left at the tick.
    void Start(std::uint32_t tick) { m_aidTick = tick; }
    // The host answered at the tick: the time goes into the statistics and becomes the last.
    void Stop(std::uint32_t tick);
    // While the host is awaited: the time waited so far becomes the last (the status line
    // shows it counting on).
    void Waiting(std::uint32_t tick) { m_last = tick - m_aidTick; }
    std::uint32_t Last() const { return m_last; }
    // 0 the average, 1 the maximum, as "MM:SS.t"; other values an empty text.
    QString Format(int which) const;
    // The answers in buckets first to end - 1 (the end cut to kBuckets); first >= end gives
    // bucket end - 1 alone.
    std::uint32_t Count(int first, int end) const;
    void Reset();
    std::uint32_t Total() const { return m_total; }
    std::uint32_t Maximum() const { return m_maximum; }

private:
    std::uint32_t m_aidTick = 0;
    std::uint32_t m_last = 0;
    std::array<std::uint32_t, kBuckets> m_buckets {};
    std::uint32_t m_total = 0;
    std::uint32_t m_maximum = 0;
};
