#pragma once
// ScreenPresentation: what a session shows and how. It owns the renderer and the screen fonts with
// the cell they measure, the caret's mode and shape, the 80-character status text and the status
// row, the frame's status-bar panes, scroll-back, the undo snapshots, the 3270 field tooltips and
// the host's window title; it runs the paint and print-screen passes around the family's Paint
// slot. It reaches its session only through PresentationPort, so it is made without a session in
// tests. The session owns one and forwards its named presentation methods to it.
//
// Drawing model: the view paints from the cell buffer inside its paint event through Paint; code
// that changes cells outside a paint marks the screen changed and invalidates the view, and never
// draws by itself.

#include "common/FramePacer.h"
#include "termora/engine/ScreenHistory.h"
#include "termora/engine/presentation/PresentationPort.h"
#include "termora/engine/presentation/ScrollCode.h"
#include "termora/engine/screen/ScreenColours.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

class QPaintDevice;
class ScreenPainter;

class ScreenPresentation
{
public:
    explicit ScreenPresentation(PresentationPort& port);

    // ---- The paint (ScreenPresentation.cpp) ----

    // The view's paint (the painter's clip box decides the cells drawn) and the print-screen pass
    // (the whole screen): the family's Paint slot draws the cells through the renderer, then the
    // rubber-band selection and the status row; the caret is hidden during a screen paint and put
    // back after it. Ends with the whole screen dirty again and the screen-changed flag cleared.
    void Paint(ScreenPainter& painter, bool printing);
    // A print pass in the printer's cell (print screen); the view's own settings after it.
    void PrintPass(ScreenPainter& painter, QSize cell);
    // After a pass outside the view's paint: the view paints afresh what it left dirty.
    void RepaintAfterPass();
    // Sizes, cell, option words, colours and the selection into the renderer before a pass.
    void UpdateRendererSettings();
    // The colour table of the session's colour scheme.
    ColourTable SessionColourTable() const;
    // The whole screen and the status row dirty; the screen-changed flag cleared.
    void ResetDirtyRect();
    // Repaints the selected cells (at once when asked); repaints cells (the top may be negative in
    // scroll-back).
    void InvalidateSelection(bool updateNow);
    void RepaintCells(const QRect& cells);
    ScreenRenderer& Renderer() { return m_renderer; }

    // Makes the screen fonts of the profile's face and measures the cell. Height 0 takes the
    // profile's size; a face that is not installed is replaced in the profile by the application's
    // default screen font (the profile is then marked changed). `device` gives the resolution.
    void CreateFonts(int height, int width, const QPaintDevice* device = nullptr);
    // The cell size from the screen fonts; then the font's code page (screen/FontCodePages): it
    // becomes the session's ANSI code page when the profile's ANSICodePage is -1, and decides the
    // double-byte flag.
    void MeasureFont();
    const ScreenFonts& Fonts() const { return m_fonts; }
    int FontCodePage() const { return m_fontCodePage; }
    bool DoubleByteAnsi() const { return m_doubleByteAnsi; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    // The cell in pixels (MeasureFont sets it from the fonts).
    void SetCellSize(int width, int height);

    // The notifications after an update: the observers, the repaint (at once when asked) or the
    // flagged tab of a session whose update is not seen, the caret and the status line.
    void ScreenChanged(int previousCursor, bool updateNow);
    // An alert sound of a message-box kind, unless the profile mutes it.
    void Alert(unsigned kind);
    std::uint32_t DisplayOptions() const;
    std::uint32_t EditOptions() const;

    // ---- Undo snapshots ----
    void SaveScreenHistory();
    void ClearScreenHistory();
    bool ScreenHistoryEmpty() const { return m_history.UndoCount() == 0; }
    ScreenHistory& History() { return m_history; }

    // ---- The caret (ScreenPresentationCaret.cpp) ----

    // The caret's rectangle (screen pixels) at a buffer address and its shape code for the view.
    QRect GetCursorRect(int address) const;
    int GetCaretShape() const;
    // Places the caret at the cursor when the session is shown, the view has the focus, the screen
    // is live and cursor updates are not suspended.
    void UpdateCursor();
    bool InsertMode() const { return m_insertMode; }
    // The caret takes the other mode's shape.
    void SetInsertMode(bool on);
    void SetCursorBlink(bool on);
    bool CursorBlink() const { return m_cursorBlink; }
    void SuspendCursorUpdates(bool suspended) { m_cursorUpdatesSuspended = suspended; }
    // Toggles the cross-hair bit of the current mode's caret in the profile and writes it at once.
    void ToggleCrossHairCursor();
    // Wraps the address into the screen (the second half of a double-byte character moves one
    // cell back) and stores it; with `update`, while shown and not suspended, the caret, the
    // status line and the cursor advise follow. 1, or 0 without cells.
    int SetCursorAddress(int address, int update);
    // The cell under a view point; false outside the screen rows and columns.
    bool PointToCell(int x, int y, int& column, int& row) const;
    // The screen and status row, centred in the view's client area, in global coordinates.
    QRect GetScreenRect() const;

    // ---- The status line (ScreenPresentationStatus.cpp) ----

    // The 80-character status text, built again when it is read after DrawStatusLine marked it
    // stale, and by BuildStatusText.
    const QString& StatusLine();
    void BuildStatusText();
    // "X " and the keyboard lock's text, or empty while the keyboard is not locked; while the
    // host is awaited the response time counts on.
    QString GetInhibitText();
    // The status text changed: inside a screen paint the text is built and the row drawn now;
    // elsewhere the text goes stale and, while the session is shown, the frame's status-bar panes
    // (DisplayOptions 0x800) and the status row follow at most once a display frame.
    void DrawStatusLine();
    void InvalidateStatusLine();
    // Builds the stale text and shows it: the panes (the frame skips texts that did not change)
    // and, when the text differs, a repaint of the status row.
    void RefreshStatus();
    // The status-bar panes from the status text.
    void UpdateStatusPanes();
    // Whether the status row is shown below the screen.
    bool StatusRowShown() const { return m_statusRowShown; }
    void SetStatusRowShown(bool shown) { m_statusRowShown = shown; }
    // 1 when the status row is shown below the screen, else 0.
    int StatusLineRows() const { return m_statusRowShown ? 1 : 0; }

    // ---- Scroll-back (ScreenPresentationScroll.cpp) ----

    // Lines scrolled back from the live screen (0 = live), by scroll-bar code; the selection
    // moves with the text.
    void Scroll(int code, int thumb);
    void SetScrollBackPosition(int lines);
    void ResetScrollBack();
    void SyncScrollBar();
    int ScrollBackPosition() const { return m_scrollBack; }
    // Screen rows plus the scroll-back lines the family holds.
    int VirtualRows() const;
    // The family's scroll-back ring holds `rowsInUse` rows, `linesAdded` of them new: a user
    // looking at the history keeps the same lines in view.
    void HistoryChanged(int rowsInUse, int linesAdded);

    // ---- 3270 field tooltips and the host's title ----
    void ClearFieldTips();
    void AddFieldTip(const QRect& cell, const QString& text);
    // The text of the field tooltip at a point of the view; empty where there is none.
    QString FieldTipText(const QPoint& viewPoint) const;
    const QString& HostTitle() const { return m_hostTitle; }
    void SetHostTitle(const QString& title) { m_hostTitle = title; }

private:
    PresentationPort& m_port;

    bool m_insertMode = false;
    bool m_cursorUpdatesSuspended = false;
    // The caret may use its blinking shape (families switch it).
    bool m_cursorBlink = true;
    ScreenRenderer m_renderer;
    ScreenFonts m_fonts;
    int m_cellWidth = 8;
    int m_cellHeight = 16;
    // The printer font's cell while a print pass draws the screen; empty otherwise.
    QSize m_printCell;
    // The screen font's Windows code page (-1 unknown) and whether the session's ANSI code page
    // is a double-byte one.
    int m_fontCodePage = -1;
    bool m_doubleByteAnsi = false;
    // The 80-character operator information text; stale when something it shows changed since it
    // was built (it is built again when read or shown).
    QString m_statusLine;
    bool m_statusStale = true;
    bool m_statusRowShown = false;
    // Paces what shows the status outside a screen paint (the frame's status-bar panes, the
    // repaint of the status row) to once a display frame.
    FramePacer m_statusPacer;
    // Rows held by the family beyond the screen (0: the screen rows) and lines scrolled back.
    int m_virtualRows = 0;
    int m_scrollBack = 0;
    ScreenHistory m_history;

    // A 3270 field tooltip a paint added: its cell (screen pixels) and text.
    struct FieldTip
    {
        QRect cell;
        QString text;
    };
    std::vector<FieldTip> m_fieldTips;
    // The last window title the host set (OSC 0, 1, 2).
    QString m_hostTitle;
};
