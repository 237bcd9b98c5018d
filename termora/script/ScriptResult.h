#pragma once
// ScriptResult: what a command handler, a dispatch and an error report tell the run loop (the
// numbers are fixed): end cancelled, end completed, go on with the next statement on the next
// message, wait (a timer, a dialog, a screen scan or an included script resumes), or the program is
// closing (the script is released at once, without end processing).

enum ScriptResult : int {
    ScriptCancelled = 0,
    ScriptCompleted = 1,
    ScriptContinue = 2,
    ScriptSuspended = 3,
    ScriptDestroyed = 4,
};
