#pragma once
// The numbers of the texts only the application shell shows (TermoraStrings.cpp holds most, the
// store's table one); the file filters and titles it shares with the dialogs are in dialogtext, and
// a few session texts in sessiontext. The list works as the dialogs' lists do (DialogStringIds.h).

#include "termora/dialogs/DialogStringIds.h"

#include <cstdint>

#define TERMORA_SHELL_STRING_IDS(X) \
    /* "Unable to create folder '%s': %s" */ \
    X(CreateFolderFailed, 20358) \
    /* "Termora does not keep its settings in '%s': %s" */ \
    X(DataFolderRefused, 20361) \
    /* "In this run Termora neither reads nor saves sessio ..." */ \
    X(NoDataFolder, 20362) \
    /* "Unable to save settings to '%s': %s" */ \
    X(SaveSettingsFailed, 20359) \
    /* "\nWARNING! Windows may not allow you to save chang ..." */ \
    X(SettingsInInstallFolder, 20360) \
    /* "News - %s" */ \
    X(NewsCaption, 20371) \
    /* "Specify Path - %s" */ \
    X(SpecifyPath, 20387) \
    /* "DDE initialization failed" */ \
    X(DdeInitFailed, 20392) \
    /* "There are still %d sessions active.\nPlease close  ..." */ \
    X(SessionsStillActive, 20393) \
    /* "There are still %d sessions active.\nAre you sure  ..." */ \
    X(ConfirmExit, 20394) \
    /* "The folder '%s' cannot be made private to you (a f ..." */ \
    X(RuntimeFolderNotPrivate, 20396) \
    /* "File %s already exists.\n'Yes' to replace it, 'No' ..." */ \
    X(TraceFileExists, 20398) \
    /* "Unable to open trace file '%s': %s" */ \
    X(TraceOpenFailed, 20399) \
    /* "A problem occurred while trying to create the desk ..." */ \
    X(ShortcutFailed, 20400) \
    /* "Can't start session %s - all sessions in use." */ \
    X(AllSessionsInUse, 20401) \
    /* "Can't start session %s - session %d in use." */ \
    X(SessionNumberInUse, 20402) \
    /* "WinHLLAPI session %c in use elsewhere" */ \
    X(HllapiSessionInUse, 20403) \
    /* "The servers %s key fingerprint is: %s.\nIf you tru ..." */ \
    X(SshNewHostKey, 20435) \
    /* "WARNING: The servers key does not match the saved  ..." */ \
    X(SshHostKeyChanged, 20436) \
    /* "SSH connection failed due to error (error code is  ..." */ \
    X(SshConnectionFailed, 20437) \
    /* "%s authentication failed!" */ \
    X(SshAuthenticationFailed, 20438) \
    /* "Are you sure you want to close session %d, %s?" */ \
    X(ConfirmCloseSession, 20524) \
    /* "Can't write to file %s." */ \
    X(CannotWriteFile, 20526) \
    /* "File %s already exists.\nDo you want to append to it?" */ \
    X(FileExistsAppend, 20527) \
    /* "Session %d (inactive)" */ \
    X(SessionInactive, 20537) \
    /* "Mi&nimize" */ \
    X(MenuMinimize, 20541) \
    /* "&Restore" */ \
    X(MenuRestore, 20542) \
    /* "&About %s..." */ \
    X(MenuAbout, 20543) \
    /* "Unassigned" */ \
    X(Unassigned, 20544) \
    /* "Enter the full path to %s:" */ \
    X(EnterPath, 20711) \
    /* "M&aximize" */ \
    X(MenuMaximize, 20859) \
    /* "Clipboard data.txt" */ \
    X(ClipboardDataFileName, 20865) \
    /* "Print to &File..." */ \
    X(PrintToFileButton, 20874) \
    /* "&Language" */ \
    X(MenuLanguage, 20871) \
    /* "unknown" */ \
    X(UnknownWord, 20884)

namespace shelltext {
TERMORA_SHELL_STRING_IDS(TERMORA_STRING_ID_CONSTANT)

inline constexpr NamedStringIds kStringIds[] = {TERMORA_SHELL_STRING_IDS(TERMORA_STRING_ID_ROW)};
} // namespace shelltext
