#pragma once
// A printer as the settings value [Configuration] Printer names it: "name,landscape,tray".

#include <QString>
#include <cstdint>

struct PrinterChoice
{
    QString name;
    bool landscape = false;
    std::uint16_t paperTray = 0;

    bool operator==(const PrinterChoice&) const = default;
};
