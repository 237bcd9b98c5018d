#pragma once
// PresentationServices: the screen presentation a family drives: undo history, alerts, insert mode,
// the notifications after an update, the selection, the field tooltips.
// One role of SessionServices; the session implements it; a test may give this role alone.

#include <QRect>
#include <QString>
#include <cstdint>

class PresentationServices
{
public:
    virtual ~PresentationServices() = default;

    // Pushes an undo snapshot of the whole screen and the cursor (before a key function or typing).
    virtual void SaveScreenHistory() = 0;
    // Drops the undo and redo snapshots (every AID key).
    virtual void ClearScreenHistory() = 0;
    // No undo snapshot is kept (typing saves one before its first character).
    virtual bool ScreenHistoryEmpty() const = 0;
    // An alert sound of a message-box kind: 0 the host alarm (muted by HostOptions 0x08), 48 the
    // keyboard error (muted by KeyboardOptions 0x20).
    virtual void Alert(unsigned kind) = 0;
    virtual bool InsertMode() const = 0;
    // Insert mode on or off; the caret changes shape when the mode changes.
    virtual void SetInsertMode(bool on) = 0;
    // Whether the caret may take its blinking shape (the host's say, 5250 CC2).
    virtual void SetCursorBlink(bool on) = 0;
    // The notifications after an update: DDE advises, the repaint (at once when asked), the caret
    // and the status line. `previousCursor` tells whether the cursor moved.
    virtual void ScreenChanged(int previousCursor, bool updateNow) = 0;
    // While set, the caret and the status line are not updated per typed character (a paste).
    virtual void SuspendCursorUpdates(bool suspended) = 0;
    // The selected cells (left, top inclusive; right, bottom exclusive), or an empty rectangle.
    virtual QRect SelectionRect() const = 0;
    // The profile's DisplayOptions and EditOptions, read at each use.
    virtual std::uint32_t DisplayOptions() const = 0;
    virtual std::uint32_t EditOptions() const = 0;

    // Field tooltips of the view: all dropped (at the start of each screen paint), and one for a
    // field attribute cell (`cell` in screen pixels) with the field's description.
    virtual void ClearFieldTips() = 0;
    virtual void AddFieldTip(int address, const QRect& cell, const QString& text) = 0;

protected:
    PresentationServices() = default;
    PresentationServices(const PresentationServices&) = default;
    PresentationServices& operator=(const PresentationServices&) = default;
};
