#pragma once
// Bytes written as a list of numbers, as protocol replies are given in the tests:
// byteList({5, 0, 0, 1}).

#include <QByteArray>

#include <initializer_list>

inline QByteArray byteList(std::initializer_list<int> values)
{
    QByteArray result;
    result.reserve(static_cast<qsizetype>(values.size()));
    for (int value : values)
        result.append(char(value));
    return result;
}
