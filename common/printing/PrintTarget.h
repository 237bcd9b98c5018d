#pragma once
// Where the text formatting of a print job goes: drawn on a page, or written into the job's
// output file. Exactly one of the two is set.

class QFileDevice;
class QPainter;

struct PrintTarget
{
    QPainter* painter = nullptr;
    QFileDevice* file = nullptr;
};
