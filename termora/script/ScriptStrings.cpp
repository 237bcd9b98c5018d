/*
 * Supplies the script messages as pairs of number and text, together with the length of the array.
 * Whoever installs them passes both to the string table, as the script tests do before each test.
 * The placeholders are printf-style, so a reworded text has to keep their order and types, or the
 * arguments no longer fit.
 */
#include "termora/script/ScriptStrings.h"

// A const array at namespace scope would be private to this source; the extern declaration in the
// included header is what lets others link to it. The rows ascend by number, which makes a number
// used twice easy to spot.
const platform::StringTableEntry kScriptStrings[] = {
    {20397, "Are you sure you want to cancel script: %s for session %d,?"},
    {20404, "CArchiveException thrown loading '%s', cause: %s"},
    {20405, "%s file open failure: %s"},
    {20467, "Converting your %s 2.03 script to the new script format.\n\nYour 2.03 script file "
            "will be saved as:\n\t%s\n\nDo you wish to continue?"},
    {20468, "Saving version 2.03 script file.\n\nFile '%s' already exists.\nDo you want to "
            "replace it?"},
    {20469, "File '%s' not found, cause = %d"},
    {20470, "Script conversion error\nFile:\t%s\nLine:\t%i\nCommand:  %s\n\n%s"},
    {20472, "%s file write failure: %s"},
    {20473, "%s is already processing in this session\nClick cancel to cancel the script\nor wait "
            "for %s to finish processing and click retry"},
    {20474, "Session:\t\t%i\n"},
    {20475, "Script file:\t\t%s\nError on Line:\t%i\nCommand:\t%s\n"},
    {20822, "Script processing line %i of %i: %s"},
    {20823, "Script complete: %s"},
    {20824, "Parameter %u\t%s"},
    {20825, "A required parameter is missing"},
    {20826, "Parameter %d is invalid"},
    {20827, "Too many parameters specified"},
    {20828, "Invalid command: %s"},
    {20832, "Terminal Emulation is not active"},
    {20845, "Label not found: %s"},
    {20846, "Variable %s not found"},
    {20847, "File: %s is already active; script processing cancelled to prevent looping\n"},
    {20848, "Unable to run script file: %s"},
    {20849, "Included Script file cancelled: %s"},
    {20852, "Parameter %i is not a valid variable; variables must start with a $ sign"},
    {20856, "Unable to set timer; close some applications and click OK to continue"},
    {20860, "System command interpreter cannot be found"},
    {20875, "'End If' not found"},
    {20876, "Syntax error."},
    {20877, "Syntax error: missing right parenthesis."},
    {20878, "Syntax error: missing right double quote."},
    {20879, "Syntax error: missing concatenation operator."},
};

// Taken from the array's own bounds, so adding a row needs no second edit. Users of the header see
// an array without a size and can't compute this themselves.
const std::size_t kScriptStringCount = std::size(kScriptStrings);
