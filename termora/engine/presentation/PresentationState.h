#pragma once
// What a session shows and how: the renderer and the screen fonts with the cell they measure, the
// status text, insert mode, the scroll-back position, the undo history, the 3270 field tooltips
// and the host's window title. The session owns one; its paint, caret, status, scroll-back and
// history code works on it.

#include "termora/engine/ScreenHistory.h"
#include "common/FramePacer.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

struct PresentationState
{
    bool insertMode = false;
    bool cursorUpdatesSuspended = false;
    ScreenRenderer renderer;
    ScreenFonts fonts;
    int cellWidth = 8;
    int cellHeight = 16;
    // The printer font's cell while a print pass draws the screen; empty otherwise.
    QSize printCell;
    // The screen font's Windows code page (-1 unknown) and whether the session's ANSI code page
    // is a double-byte one.
    int fontCodePage = -1;
    bool doubleByteAnsi = false;
    // The 80-character operator information text; stale when something it shows changed since it
    // was built (it is built again when read or shown).
    QString statusLine;
    bool statusStale = true;
    // Paces what shows the status outside a screen paint (the frame's status-bar panes, the
    // repaint of the status row) to once a display frame.
    std::unique_ptr<FramePacer> statusPacer;
    // Rows held by the family beyond the screen (0: the screen rows) and lines scrolled back.
    int virtualRows = 0;
    int scrollBack = 0;
    ScreenHistory history;

    // A 3270 field tooltip a paint added: its cell (screen pixels) and text.
    struct FieldTip
    {
        QRect cell;
        QString text;
    };
    std::vector<FieldTip> fieldTips;
    // The last window title the host set (OSC 0, 1, 2).
    QString hostTitle;
};
