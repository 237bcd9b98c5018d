#pragma once
// What the response time dialog reads from the open sessions: their numbers in order, names, the
// counts of their one-second buckets (first bucket up to, not including, the end bucket; the end
// at most 11), the average (0) and highest (1) response time as text, and the reset.

#include <QString>
#include <cstdint>
#include <vector>

class ResponseTimeSource
{
public:
    virtual ~ResponseTimeSource() = default;
    virtual std::vector<int> OpenSessionNumbers() const = 0;
    virtual QString SessionName(int number) const = 0;
    virtual std::uint32_t Count(int number, int first, int end) const = 0;
    virtual QString Formatted(int number, int which) const = 0;
    virtual void Reset(int number) = 0;
};
