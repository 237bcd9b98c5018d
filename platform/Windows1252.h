#pragma once
// The ANSI code page of the programs: Windows-1252.
//
// It differs from Latin-1 only in 0x80..0x9F. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as Windows converts them,
// so every byte survives a round trip.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

QString decodeWindows1252(QByteArrayView bytes);

// A character the code page lacks becomes '?' (a surrogate pair is one character).
QByteArray encodeWindows1252(QStringView text);

} // namespace platform
