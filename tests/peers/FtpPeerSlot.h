#pragma once
// A slot of the FTP client's document logged in to a server on loopback, for the peer tests that
// run the document with its command side: the slot's session made for the server, connected,
// and its first listing waited for.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

// The slot taken, its session "peer" with the options given, active; `describe` tells a failure.
inline int ConnectPeerSlot(CFtpDoc& doc, unsigned port, const QString& user, const QString& password,
                           uint32_t options, const std::function<std::string()>& describe)
{
    const int slot = doc.AllocateSessionSlot();
    CFtpPersistentSession& session = doc.Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "peer";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(port);
    session.Profile().user = user;
    session.SetPassword(password);
    session.SetOptionFlags(0, options);
    doc.SetActiveSession(slot);
    doc.ConnectSession(session, false);
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            CSortedFileList* listing = doc.GetSessionListing(slot);
            if (listing != nullptr)
                listing->Release();
            return listing != nullptr && !session.IsBusy();
        },
        kPatience))
        << describe();
    return slot;
}
