#pragma once
// The page format an SCS interpreter starts each input file with: the job's columns, lines per
// page and indent as the print path has worked them out. The host's own format controls replace
// them for the rest of the file.

struct ScsPageDefaults
{
    // The maximum print position until the host sets one.
    int columns = 132;
    // The page length and bottom margin until the host sets them.
    int linesPerPage = 60;
    // Columns left empty at the start of each line: the left margin is indent + 1.
    int indent = 0;
};
