#pragma once
// SessionPresentationPort: the session's side of its presentation, the PresentationPort its
// ScreenPresentation is made with: the screen buffer and cursor, the profile, the view and the
// frame, the observers, the family's paint and cell slots and what the status line shows. It
// reads the session's parts, so it is compiled into the engine beside the session.

#include "termora/engine/presentation/PresentationPort.h"

class CTermoraSession;

class SessionPresentationPort final : public PresentationPort
{
public:
    explicit SessionPresentationPort(CTermoraSession& session) : m_session(session) {}

    int ScreenRows() const override;
    int ScreenColumns() const override;
    int ScreenCellCount() const override;
    std::vector<ScreenCell>& CellBuffer() override;
    int Cursor() const override;
    void StoreCursor(int address) override;
    bool CellsChanged() const override;
    void SetCellsChanged(bool changed) override;
    QRect SelectionCells() const override;
    void SelectionScrolled(int lines) override;
    int SessionAnsiCodePage() const override;
    void SetSessionAnsiCodePage(int codePage) override;
    CTermoraSessionProfile& SessionProfile() override;
    void SaveProfile() override;
    ProfileFont DefaultScreenFont(int& points) const override;
    const CTermoraColorScheme* ColourScheme() const override;
    SessionView* View() const override;
    SessionFrame* Frame() const override;
    bool Shown() const override;
    void BringToFront(bool scrolledBack) override;
    void FlagUnseenUpdate() override;
    QString CurrentStatusMessage() const override;
    QString DefaultStatusMessage() const override;
    void NotifyLocalUpdate() override;
    void NotifyCursorMoved() override;
    void PaintCells(ScreenRenderer& renderer) override;
    bool DoubleWidthCell(int address) override;
    bool DoubleHeightCell(int address) override;
    int DoubleByteCellKind(int address) override;
    bool HostHidCursor() const override;
    StatusFacts Status() override;
    LockFacts KeyboardLock() const override;
    void HostAwaited() override;

private:
    CTermoraSession& m_session;
};
