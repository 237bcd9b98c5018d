/*
 * Gives a printer session a screen made from its job log. Apply overwrites slots of a table that a
 * record family has already filled: painting and reading text go to the log, and the input slots
 * become null. Both routines fetch the log from the session at each call and keep nothing between
 * calls.
 */
#include "termora/engine/personality/PrinterRoutines.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/TerminalPersonality.h"
#include "termora/engine/printer/PrinterSession.h"
#include "termora/engine/screen/ScreenRenderer.h"

#include "common/ResourceText.h"

namespace {

// The colour-scheme entries of the log's rows: normal and error rows, 3270 and 5250.
constexpr int k3270Normal = 2;
constexpr int k3270Error = 9;
constexpr int k5250Normal = 4;
constexpr int k5250Error = 3;

void Paint(CTermoraSession& s, ScreenRenderer& renderer)
{
    const bool family3270 = s.CurrentFamily() == kFamily3287;
    const ColourPair& normal = renderer.Colour(family3270 ? k3270Normal : k5250Normal);
    const ColourPair& error = renderer.Colour(family3270 ? k3270Error : k5250Error);
    const QString errorMark = LoadResourceString(sessiontext::PrinterErrorMark);
    const QStringList& rows = s.Printer().Log().Rows();
    // Starts as normal, so a first row that begins with a blank has colours to continue. The
    // pointer lives across rows, which is how an error's continuation rows stay in the error
    // colours.
    const ColourPair* colours = &normal;
    for (int row = 0; row < s.Rows(); ++row) {
        // Rows below the end of the log are empty; they do not begin with a blank, so they end an
        // error's colours.
        const QString line = row < rows.size() ? rows[row] : QString();
        // A continuation row keeps the colours of the row above.
        if (line.contains(errorMark))
            colours = &error;
        else if (!line.startsWith(u' '))
            colours = &normal;
        // Runs over the full width, so blanks overwrite whatever stood behind a short line.
        for (int column = 0; column < s.Columns(); ++column) {
            const char16_t c = column < line.size() ? line[column].unicode() : u' ';
            renderer.DrawCellRun(column, row, c, colours->foreground, colours->background, 0);
        }
    }
    // Cells are gathered into runs; without this the last run would stay undrawn.
    renderer.FlushTextRun();
}

int GetText(CTermoraSession& s, ScreenTextArea& area)
{
    // The text is appended to what the area already holds, so the old length is needed to return
    // only the added characters.
    const qsizetype before = area.text.size();
    area.text += s.Printer().Log().Text(area.left, area.top, area.left + area.width,
                                        area.top + area.height, area.lineEnds);
    if (area.statusText) {
        s.Presentation().BuildStatusText();
        // Padded or cut to exactly 80 characters; with line ends the status row adds 82.
        area.text += s.Presentation().StatusLine().leftJustified(80, u' ', true);
        if (area.lineEnds)
            area.text += QStringLiteral("\r\n");
    }
    return int(area.text.size() - before);
}

} // namespace

// Call it after the family's table is in place, since copying that table in later would bring the
// input routines back. Slots not listed, such as HostData, stay with the family.
void PrinterRoutines::Apply(TerminalPersonality& table)
{
    table.Paint = &Paint;
    table.GetText = &GetText;
    table.KeyFunction = nullptr;
    table.Character = nullptr;
    table.MouseAction = nullptr;
    table.EraseSelection = nullptr;
    table.PasteText = nullptr;
    table.SetCursor = nullptr;
    table.FileTransfer = nullptr;
}
