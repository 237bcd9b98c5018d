#pragma once
// SessionSelectionPort: the session's side of its selection, the SelectionPort its
// SessionSelection is made with: the screen's geometry and text, repainting, scroll-back, the
// mouse buttons' map, the family's erase and paste, a picture of the cells, and what a hotspot
// starts (scripts, AID functions, the question before a file is opened). It reads the session's
// parts, so it is compiled into the engine beside the session, not into the selection library.

#include "termora/engine/selection/SelectionPort.h"

class CTermoraSession;

class SessionSelectionPort final : public SelectionPort
{
public:
    explicit SessionSelectionPort(CTermoraSession& session) : m_session(session) {}

    Geometry SelectionGeometry() const override;
    std::uint32_t SelectionEditOptions() const override;
    bool TransferRunning() const override;
    int SelectionCursorAddress() const override;
    QString CellsText(const QRect& cells, bool lineEnds, screentext::Flags flags) const override;
    void RepaintCells(const QRect& cells) override;
    void ScrollBackTo(int lines) override;
    int MouseButtonFunction(int virtualKey, std::uint8_t extraModifiers) const override;
    bool RunMouseFunction(int x, int y, int virtualKey, std::uint8_t extraModifiers) override;
    void AfterInput(std::uint32_t time, int delayMs, std::function<void()> then) override;
    bool CanEraseSelection() const override;
    void EraseSelectedCells() override;
    bool CanPaste() const override;
    void PasteText(const QString& text) override;
    QImage CellsImage(const QRect& cells) override;
    void ClipboardFailure(std::uint16_t textId) override;
    int AidFunctionForName(const QString& name) const override;
    void PostFunctionCommand(int functionId) override;
    QString ScriptFolder() const override;
    QString ScriptExtension() const override;
    bool StartScript(const QString& path) override;
    bool ConfirmOpen(const QString& address) override;

private:
    CTermoraSession& m_session;
};
