#pragma once
// SessionSelection: a session's selection of screen cells and what is done with it: selecting by
// mouse drag, by keys, a word or the whole screen; copying to the clipboard (Unicode text, Rich
// Text Format, or a picture), cutting, pasting through the family, and opening the hotspot under
// a click. The session owns one and reaches it through its Selection() accessor; the view's mouse
// handlers and edit commands and the key path's selection functions call it. It knows the session
// only through SelectionPort.
//
// Coordinates: "client points" are pixels from the screen's top-left corner as the view shows it
// (the view's origin already added); cells are left, top inclusive and right, bottom exclusive.
// Whether the selection is drawn as a rubber band or inverted is the profile's (EditOptions
// 0x10); both are drawn by the session's paint from Cells(). GUI thread only.

#include "termora/engine/selection/SelectionPort.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class SessionSelection
{
public:
    // Clipboard failure texts.
    static constexpr std::uint16_t kCannotOpenClipboard = 20486;
    static constexpr std::uint16_t kCannotSetClipboardData = 20490;

    explicit SessionSelection(SelectionPort& port);

    bool Shown() const { return !m_cells.isEmpty(); }
    // The selected cells; empty when nothing is selected.
    QRect Cells() const { return m_cells; }
    // The anchor: the corner where the selection started and the last point reached (pixels).
    QPoint AnchorStart() const { return m_start; }
    QPoint AnchorEnd() const { return m_end; }
    // The screen scrolled by `rows` (positive: the text moved down): the selection moves along.
    void Scrolled(int rows);

    // Selects the cells between two client points (any corners).
    void Set(int x1, int y1, int x2, int y2);
    // Ends a shown selection (repainting its cells).
    void End();
    void SelectAll();
    // Selects the cells as they stand (a family's own selection by the mouse).
    void SelectCells(const QRect& cells);
    // Moves the anchor's right edge by a cell (direction -1 or +1) or its bottom edge by a row;
    // without a selection the anchor starts at the cursor's cell. Refused while a transfer runs.
    void ExtendByKey(int direction);
    void ExtendByKeyRows(int direction);
    // The word (up to the blanks around it in its row) selected; false on a blank.
    bool SelectWordAt(int column, int row);
    // The word at a cell, looking across row ends; empty on a blank.
    QString WordAt(int column, int row) const;

    // Copies the selection (or, with EditOptions 0x4000, the whole screen) to the clipboard as
    // text and Rich Text Format; false when nothing was copied.
    bool Copy(bool append, bool deselect);
    // The copied text of the cells (as Copy puts it on the clipboard, before appending).
    QString CopiedText(const QRect& cells) const;
    // The selection or the whole screen as a picture on the clipboard.
    bool CopyAsImage();
    // Copies, then the family erases the selected input cells and the selection ends.
    bool Cut(bool append);
    // The text to the family's paste (a shown selection ends first); refused during a transfer.
    void Paste(const QString& text);
    // The X primary selection, the desktop's stand-in for a selection's text: the selection's
    // copied text goes there when a mouse selection ends; PastePrimary pastes it as Paste does
    // (false when there is no primary selection or it holds no text).
    void FillPrimary();
    bool PastePrimary();

    // Where the next Paste Continue starts in the clipboard text; the families advance it.
    int PastePosition() const { return m_pastePosition; }
    void AdvancePaste(int count) { m_pastePosition += count; }
    void ResetPaste() { m_pastePosition = 0; }

    // Opens the hotspot of the word at the cell; false when it opens nothing.
    bool OpenHotspot(int column, int row);

    // The mouse, client points, with the input events' time stamps (milliseconds of the window
    // system's clock): the left button pressed, the pointer moved with it held, released. Where
    // the map gives the left double click the word selection, a click's function waits until the
    // double-click interval after its button-up has passed and every input made in it has been
    // delivered (SelectionPort::AfterInput): the first click of a double click then does nothing (a
    // double click that acts itself, as a 3270 cursor select, lets the click act at once). The
    // press that ends the wait is judged by its own time stamp, never by when it is read: within
    // the interval it makes a double click, after it the waiting click runs first.
    void LeftButtonDown(int x, int y, std::uint32_t time);
    void MouseMove(int x, int y);
    void LeftButtonUp(int x, int y, std::uint32_t time);
    // The second press of a double click, which the view is given as the double click instead of
    // a press: a click waiting for it is the first of the double click and never runs.
    void LeftDoubleClick(std::uint32_t time);
    // A double click ran its own function: the next button-up does nothing.
    void IgnoreNextButtonUp() { m_ignoreButtonUp = true; }
    bool Capturing() const { return m_capturing; }
    // A click's function waits for the double-click interval.
    bool ClickPending() const { return m_pendingClick.has_value(); }

private:
    bool CopyByButtonAssignment();
    // Refuses while a transfer runs; without a selection the anchor starts at the cursor's cell.
    bool StartExtending();
    SelectionPort::Geometry Geometry() const { return m_port.SelectionGeometry(); }
    void SetAnchor(QPoint start, QPoint end);

    SelectionPort& m_port;
    QPoint m_start;
    QPoint m_end;
    QRect m_cells;
    bool m_dragged = false;
    bool m_capturing = false;
    bool m_ignoreButtonUp = false;
    int m_pastePosition = 0;
    // A press at `time` ends the wait of a waiting click: within the interval it drops the
    // click (a double click), after it the click runs first.
    void SettlePendingClick(std::uint32_t time);
    void RunPendingClick();

    // The click that waits for the double-click interval: where it was, its button-up's time and
    // the interval; a new click makes a new wait (the number tells the waits apart).
    struct PendingClick
    {
        QPoint point;
        std::uint32_t releaseTime = 0;
        int intervalMs = 0;
        std::uint64_t number = 0;
    };
    std::optional<PendingClick> m_pendingClick;
    std::uint64_t m_clickNumber = 0;
    // Gone with the selection: a wait that ends later finds no selection to act on.
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
};
