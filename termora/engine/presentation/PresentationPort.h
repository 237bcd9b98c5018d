#pragma once
// PresentationPort: what a session's presentation (ScreenPresentation) needs of its session: the
// screen buffer and its cursor, the profile and the settings store's default font, the colour
// scheme, the view and the frame (and the frame's calls that name the session), the observers'
// notices, the family's paint and cell slots, and the facts the status line shows. The session
// implements it (SessionPresentationPort); the tests give a fake.

#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/tn3270/KeyboardLockReason.h"
#include "termora/model/ProfileFont.h"
#include "termora/model/TerminalFamilies.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class CTermoraColorScheme;
class CTermoraSessionProfile;
class ScreenRenderer;
class SessionFrame;
class SessionView;

class PresentationPort
{
public:
    virtual ~PresentationPort() = default;

    // ---- The screen ----
    virtual int ScreenRows() const = 0;
    virtual int ScreenColumns() const = 0;
    // The cells the screen holds (rows x columns once a family sized it).
    virtual int ScreenCellCount() const = 0;
    virtual std::vector<ScreenCell>& CellBuffer() = 0;
    virtual int Cursor() const = 0;
    // Stores the address as it is (the caller wrapped it into the screen).
    virtual void StoreCursor(int address) = 0;
    // Whether cells changed since the last paint; set and cleared.
    virtual bool CellsChanged() const = 0;
    virtual void SetCellsChanged(bool changed) = 0;
    // The selected cells (left, top inclusive; right, bottom exclusive), empty when none; the
    // selection moves with text scrolled by `lines`.
    virtual QRect SelectionCells() const = 0;
    virtual void SelectionScrolled(int lines) = 0;
    // The session's ANSI code page (the screen font's one when the profile asks for it).
    virtual int SessionAnsiCodePage() const = 0;
    virtual void SetSessionAnsiCodePage(int codePage) = 0;

    // ---- Settings ----
    virtual CTermoraSessionProfile& SessionProfile() = 0;
    // Writes the profile's file at once.
    virtual void SaveProfile() = 0;
    // The application's default screen font and its size in points.
    virtual ProfileFont DefaultScreenFont(int& points) const = 0;
    // Null while the profile names no colour scheme that exists.
    virtual const CTermoraColorScheme* ColourScheme() const = 0;

    // ---- The view and the frame (null when there is none) ----
    virtual SessionView* View() const = 0;
    virtual SessionFrame* Frame() const = 0;
    // The session is the one the frame shows.
    virtual bool Shown() const = 0;
    // The frame's calls for this session: to the front (the profile's TopOnUpdate); the tab and
    // toolbar button of a session whose update is not seen.
    virtual void BringToFront(bool scrolledBack) = 0;
    virtual void FlagUnseenUpdate() = 0;
    // The session's own text for the frame's message line and the one it shows while it has
    // none.
    virtual QString CurrentStatusMessage() const = 0;
    virtual QString DefaultStatusMessage() const = 0;
    // The observers hear of a local screen update and of a cursor that moved.
    virtual void NotifyLocalUpdate() = 0;
    virtual void NotifyCursorMoved() = 0;

    // ---- The family ----
    // The family's Paint slot (nothing when it has none).
    virtual void PaintCells(ScreenRenderer& renderer) = 0;
    // The family's cell slots: double width and height, and the double-byte kind (0 single, 1
    // first half, 2 second half); false and 0 when the family has none.
    virtual bool DoubleWidthCell(int address) = 0;
    virtual bool DoubleHeightCell(int address) = 0;
    virtual int DoubleByteCellKind(int address) = 0;
    // A character host hid the cursor (DECTCEM).
    virtual bool HostHidCursor() const = 0;

    // ---- What the status line shows ----
    struct StatusFacts
    {
        // TLS past its handshake (with the cipher's name); SSH carries the connection.
        bool tls = false;
        QString cipher;
        bool ssh = false;
        bool tn3270e = false;
        bool sscpLu = false;
        // The 3270E state is NVT, or the family is NVT.
        bool nvt = false;
        bool messageWaiting = false;
        QString familyText;
        int sessionNumber = 1;
        QString sessionName;
        std::uint32_t responseMilliseconds = 0;
        QString luName;
        QString terminalType;
        QString peerAddress;
    };
    virtual StatusFacts Status() = 0;

    // The keyboard lock the status line shows: a character host's (KAM) or a record family's
    // reason with the AID it waits on and the last data-stream error.
    struct LockFacts
    {
        enum class Kind : std::uint8_t { None, Character, Record };
        Kind kind = Kind::None;
        bool characterLocked = false;
        KeyboardLockReason reason = KeyboardLockReason::NotLocked;
        std::uint8_t aid = 0;
        int lastError = 0;
        TerminalFamily family = kFamilyNvt;
    };
    virtual LockFacts KeyboardLock() const = 0;
    // The host is awaited: the response time counts on.
    virtual void HostAwaited() = 0;

protected:
    PresentationPort() = default;
    PresentationPort(const PresentationPort&) = default;
    PresentationPort& operator=(const PresentationPort&) = default;
};
