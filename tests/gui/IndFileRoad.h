#pragma once
// A person's road to an IND$FILE transfer in the running Termora, shared by the road tests: the
// scripted host's 3270 profile in the program's store, Host > Connect to it, and the file transfer
// dialog filled as a hand fills it (the host file, the PC file) and "--->" (or "<---") clicked.

#include "common/ControlId.h"
#include "platform/MessagePump.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/dialogs/CTermoraFileTransferDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/RoadPerson.h"
#include "tests/peers/IndFileHost.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace indfileroad {

// The host's profile "Mainframe" (a TN3270E 3278 on the host's port, binary transfers: the PC
// file takes the bytes as they travel), the one the Connect dialog proposes.
inline void AddMainframeProfile(CTermoraPersistentData& store, unsigned port)
{
    auto profile = std::make_shared<CTermoraSessionProfile>(store);
    profile->SetName(store, QStringLiteral("Mainframe"));
    profile->SetTerminalType(store, kFamily3278, 24, 80);
    profile->TelnetTerminalType = QStringLiteral("IBM-3278-2-E");
    profile->LUname = QStringLiteral("TERMLU1");
    profile->Host = QStringLiteral("127.0.0.1:%1").arg(port);
    profile->FileTransferFlags = 0;
    store.AddSessionProfile(profile, false);
    store.configuration.sessionName = profile->Name;
}

// From now on each modal dialog is played: the Connect dialog connects to the proposed host, the
// file transfer dialog receives the host file into the PC file that `pcFile` names then (or, with
// `send`, sends that file to it); any other dialog goes to `other` (false: not expected).
inline void PlayConnectAndTransfer(std::function<QString()> pcFile, bool send,
                                   std::function<bool(QDialog&)> other = {})
{
    using ConnectIds = CTermoraConnectDialog::Control;
    using TransferIds = CTermoraFileTransferDialog::Control;
    RoadPerson::PlayDialogs([pcFile = std::move(pcFile), send, other = std::move(other)](QDialog& dialog) {
        if (dialog.objectName() == ControlName(ConnectIds::Dialog)) {
            ASSERT_NO_FATAL_FAILURE(
                RoadPerson::ClickOn(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host))));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
        } else if (dialog.objectName() == ControlName(TransferIds::Dialog)) {
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Retype(
                dialog.findChild<QLineEdit*>(ControlName(TransferIds::HostFile)),
                QStringLiteral("MONTHLY REPORT A")));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Retype(
                dialog.findChild<QLineEdit*>(ControlName(TransferIds::PcFile)), pcFile()));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::ClickOn(dialog.findChild<QAbstractButton*>(
                ControlName(send ? TransferIds::Send : TransferIds::Receive))));
        } else if (!other || !other(dialog)) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
}

inline void PlayConnectAndReceive(std::function<QString()> pcFile)
{
    PlayConnectAndTransfer(std::move(pcFile), false);
}

// Host > Connect, until the host's screen waits for a command with the keyboard free: the session
// (null, with a failure of the test, when it does not come).
inline CTermoraSession* Connect(CMainFrame& frame, const IndFileHost& host)
{
    RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::Connect);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    CTermoraSession* session = nullptr;
    const bool ready = platform::pumpUntil(
        [&] {
            session = frame.GetActiveSession();
            return host.ready() && session && session->CursorAddress() == 1
                   && !session->Keyboard().locked;
        },
        kHostWaitMs);
    EXPECT_TRUE(ready) << host.failure();
    return ready ? session : nullptr;
}

} // namespace indfileroad
