#pragma once
// Spoolex's help: its manual, "spoolex.md", installed in the program's folder, opened as a whole
// with the desktop's viewer whatever the help id (915 page layout, 916 queue setup): the viewer is
// not addressed by topic. Help that is absent is no error.

#include <QString>

#include <cstdint>

class CSpoolexApp;

void ShowSpoolexHelp(CSpoolexApp& app, std::uint32_t helpId);
// Where the manual is looked for.
QString SpoolexManualPath();
