#pragma once
// The numbers of the FTP client's commands: what its menus, toolbars, accelerators, stored toolbar
// definitions and the panes' context menus run, by what they do.

#include <cstdint>

namespace ftpcommand {
// Host
constexpr std::int32_t HostNew = 30024;
constexpr std::int32_t HostOpen = 30025;
constexpr std::int32_t HostSave = 30026;
constexpr std::int32_t HostSaveAs = 30027;
constexpr std::int32_t HostClose = 32775;
constexpr std::int32_t HostConnect = 32865;
constexpr std::int32_t HostDisconnect = 32774;
constexpr std::int32_t HostReconnect = 32772;
constexpr std::int32_t HostRunScript = 32840;
constexpr std::int32_t HostProperties = 32847;
constexpr std::int32_t HostQueues = 32845;
// Edit
constexpr std::int32_t EditCut = 57635;
constexpr std::int32_t EditCopy = 57634;
constexpr std::int32_t EditPaste = 57637;
constexpr std::int32_t EditUndo = 57643;
constexpr std::int32_t EditDelete = 32809;
constexpr std::int32_t EditRename = 32810;
constexpr std::int32_t EditSelectAll = 32795;
constexpr std::int32_t EditSelectAllFiles = 32796;
constexpr std::int32_t EditProperties = 32839;
// Action
constexpr std::int32_t ActionUpload = 32797;
constexpr std::int32_t ActionDownload = 32798;
constexpr std::int32_t ActionView = 32876;
constexpr std::int32_t ActionRun = 32811;
constexpr std::int32_t ActionCommand = 32846;
constexpr std::int32_t ActionTransferMode = 32863;
constexpr std::int32_t ActionModeText = 32805;
constexpr std::int32_t ActionModeAuto = 32837;
constexpr std::int32_t ActionModeBinary = 32806;
// The File menu's (and the file context menu's) own items for the text and binary modes.
constexpr std::int32_t ActionTextMode = 32808;
constexpr std::int32_t ActionBinaryMode = 32807;
constexpr std::int32_t ActionPasv = 32868;
constexpr std::int32_t ActionStop = 32821;
constexpr std::int32_t ActionNewFolder = 32814;
constexpr std::int32_t ActionChangeFolder = 32852;
constexpr std::int32_t ActionUpOneLevel = 32812;
// View
constexpr std::int32_t ViewRefresh = 32800;
constexpr std::int32_t ViewLogFiles = 32844;
constexpr std::int32_t ViewSynchronise = 32873;
constexpr std::int32_t ViewOutputLog = 32777;
constexpr std::int32_t ViewTraceSocket = 32850;
constexpr std::int32_t ViewPreferences = 32799;
constexpr std::int32_t ViewAscending = 32830;
constexpr std::int32_t ViewDescending = 32831;
constexpr std::int32_t ViewSortByName = 32832;
constexpr std::int32_t ViewSortByOrigin = 32833;
constexpr std::int32_t ViewSortBySize = 32834;
constexpr std::int32_t ViewSortByType = 32835;
constexpr std::int32_t ViewSortByDate = 32836;
constexpr std::int32_t ViewSmallIcons = 59408;
constexpr std::int32_t ViewLargeIcons = 59409;
constexpr std::int32_t ViewList = 59410;
constexpr std::int32_t ViewDetails = 59411;
constexpr std::int32_t ViewToolbar = 59392;
constexpr std::int32_t ViewStatusBar = 59393;
// Help and the program
constexpr std::int32_t HelpAbout = 57664;
constexpr std::int32_t HelpTopics = 57667;
constexpr std::int32_t AppExit = 57665;
// The first of the sessions menu's entries (one per slot) and of the recent sessions' entries.
constexpr std::int32_t FirstSessionEntry = 32785;
constexpr std::int32_t FirstRecentSession = 57616;
} // namespace ftpcommand
