#pragma once
// Spoolex's help: the online manual, at the topic of the help id when it has one (915 page
// layout, 916 queue setup). Nothing opens when the administrator has disabled online help; this
// system has no compiled help file to fall back on.

#include <cstdint>

class CSpoolexApp;

void ShowSpoolexHelp(CSpoolexApp& app, std::uint32_t helpId);
