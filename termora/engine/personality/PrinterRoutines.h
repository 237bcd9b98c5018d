#pragma once
// PrinterRoutines: what a printer session (3287, 5250 printer) puts into its record family's
// table: the job log painted and read in place of the screen, and no keyboard, mouse, selection
// edits, paste, cursor or file transfer.

struct TerminalPersonality;

struct PrinterRoutines
{
    static void Apply(TerminalPersonality& table);
};
