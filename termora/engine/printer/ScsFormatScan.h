#pragma once
// ScsFormatScan: the page-format commands in a block of SCS print data. A printer session writes
// the last Set Horizontal Format (2B C1) and Set Vertical Format (2B C2) it saw again at the start
// of the next job's file, unless that job's first block brings its own.
//
// The scan steps over the controls that carry counted data (ATRN 03 and TRN 35 with their count,
// SA 28 with its two bytes, every 2B command with its count) so that data bytes are never read as
// controls. Every skip is bounded by the block: a command cut off by the block's end is not kept.

#include <QByteArray>
#include <QByteArrayView>

struct ScsFormatScan
{
    // The whole commands found (2B, the code, the count and its bytes); the last of each kind.
    QByteArray horizontal;
    QByteArray vertical;

    static ScsFormatScan Scan(QByteArrayView block);
};
