#pragma once
// SelectionPort: what the selection (SessionSelection) needs of its session: the screen's
// geometry, the text of a rectangle of cells, repainting, scroll-back, the mouse buttons' map,
// the family's erase and paste, a picture of the cells, what a hotspot starts, and the input
// clock a click waits on. The session
// implements it; the tests give a fake.

#include "termora/engine/ports/ScreenTextFlags.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

class SelectionPort
{
public:
    virtual ~SelectionPort() = default;

    // The screen in cells and pixels; the lines scrolled back and the most that can be.
    struct Geometry
    {
        int columns = 80;
        int rows = 24;
        int cellWidth = 8;
        int cellHeight = 16;
        int scrollBack = 0;
        int maxScrollBack = 0;
    };
    virtual Geometry SelectionGeometry() const = 0;
    // The profile's EditOptions word.
    virtual std::uint32_t SelectionEditOptions() const = 0;
    // A file transfer runs: selecting, extending and pasting are refused.
    virtual bool TransferRunning() const = 0;
    virtual int SelectionCursorAddress() const = 0;
    // The text of the cells (left, top inclusive; right, bottom exclusive) through the family's
    // text slot, CR LF after each row when asked; the flags are handed on.
    virtual QString CellsText(const QRect& cells, bool lineEnds, screentext::Flags flags) const = 0;
    // The cells (screen cells; the top may be negative in scroll-back) are to be repainted.
    virtual void RepaintCells(const QRect& cells) = 0;
    virtual void ScrollBackTo(int lines) = 0;

    // The function the keyboard map assigns to a mouse button (virtual key 1 left, 2 right,
    // 4 middle; extra modifier 0x08 a double click), 0 when none; runs it at a client point
    // (false when nothing ran).
    virtual int MouseButtonFunction(int virtualKey, std::uint8_t extraModifiers) const = 0;
    virtual bool RunMouseFunction(int x, int y, int virtualKey, std::uint8_t extraModifiers) = 0;
    // Runs `then` from the event loop once the window system's clock has passed `time` +
    // `delayMs` (`time` an input event's time stamp, in the clock's milliseconds) and every input
    // event made until then has been delivered.
    virtual void AfterInput(std::uint32_t time, int delayMs, std::function<void()> then) = 0;

    // The family's EraseSelection and PasteText slots (the paste advances the paste position
    // through SessionSelection::AdvancePaste).
    virtual bool CanEraseSelection() const = 0;
    virtual void EraseSelectedCells() = 0;
    virtual bool CanPaste() const = 0;
    virtual void PasteText(const QString& text) = 0;

    // A picture of the cells as the view shows them; null when there is no view.
    virtual QImage CellsImage(const QRect& cells) = 0;
    // A clipboard failure told to the user (20486 to 20490).
    virtual void ClipboardFailure(std::uint16_t textId) = 0;

    // Hotspots: the function of an AID name of the active family (0 none), run as the view's
    // command; the data folder and the script extension; a script started (false when it did not
    // start).
    virtual int AidFunctionForName(const QString& name) const = 0;
    virtual void PostFunctionCommand(int functionId) = 0;
    virtual QString ScriptFolder() const = 0;
    virtual QString ScriptExtension() const = 0;
    virtual bool StartScript(const QString& path) = 0;
    // The user agrees to open a file address or path (shown as it stands).
    virtual bool ConfirmOpen(const QString& address) = 0;

protected:
    SelectionPort() = default;
    SelectionPort(const SelectionPort&) = default;
    SelectionPort& operator=(const SelectionPort&) = default;
};
