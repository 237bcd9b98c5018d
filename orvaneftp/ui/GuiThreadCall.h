#pragma once

#include <functional>

// Runs a question for the user (a dialog or a box) on the GUI thread and gives its answer to the
// caller, from whatever thread asks: the GUI thread runs it at once; another thread (a transfer
// worker) waits until the GUI thread has run it. The GUI thread must not itself be waiting on
// that worker meanwhile.
int RunOnGuiThread(const std::function<int()>& question);
