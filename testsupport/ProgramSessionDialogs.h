#pragma once
// The program's own dialogs for a test frame's session windows, as the main frame runs them
// (SessionWindows): tests that answer the real dialogs with ScriptedDialogs, or look at the
// progress window, call UseProgramDialogs on their frame. Its test program links termora_dialogs.

#include "termora/dialogs/SessionWindows.h"
#include "testsupport/SessionTestSupport.h"

namespace sessiontest {

inline void UseProgramDialogs(FakeSessionFrame& frame)
{
    frame.fileTransferDialog = [&frame](CTermoraSessionProfile& profile,
                                        CTermoraPersistentData& store) {
        return SessionWindows::AskFileTransfer(profile, store, [&frame](std::uint32_t topic) {
            frame.ShowHelp(topic);
        });
    };
    frame.sshLogonDialog = &SessionWindows::AskSshLogon;
    frame.certificateDialog = &SessionWindows::AskAcceptCertificate;
    frame.progressWindow = &SessionWindows::MakeTransferProgressWindow;
}

} // namespace sessiontest
