#pragma once
// The font a text job is printed in: a monospaced face and its size.

#include <QString>
#include <cstdint>

struct PrinterFont
{
    QString faceName = QStringLiteral("Courier New");
    // Tenths of a point, or lines per inch times 100 with the job flag LinesPerInch.
    std::int32_t height = 100;
    // 400 normal, 700 bold.
    std::int32_t weight = 400;
    bool italic = false;
};
