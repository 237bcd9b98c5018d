#pragma once
// CTermoraView: the one terminal view of the main frame.
//
// It has no screen of its own: it shows the frame's active session and hands that session what it
// receives. It paints the session from its cell buffer (or, with no session open, the caption on a
// blue gradient), centres the screen in its client area with the margins as a gradient or solid
// in the session's background, owns and draws the caret and the cross-hair lines, fits the font to
// the window, keeps the vertical scroll bar in step with the scroll-back, and forwards keys (as
// virtual keys through the session's keyboard map), characters, mouse buttons, the wheel, the
// scroll bar, dropped files and key-function commands to the session.
//
// Drawing model: everything is drawn inside the paint event. The caret too: placing or hiding it
// only marks its pixels for repainting; the paint draws the session's cells and then inverts the
// caret rectangle (and the cross-hair lines) when the caret is shown. A blinking caret is shown
// and hidden by a timer.
//
// The client area is the scroll area's viewport. Its source files:
//   CTermoraView.cpp       construction, SessionView services, layout, font fitting, scroll bar,
//                          commands and messages
//   CTermoraViewPaint.cpp  the paint, margins, the no-session caption, the caret
//   CTermoraViewInput.cpp  keys, characters, mouse, wheel, focus, drops, tooltips
// GUI thread only.

#include "platform/CommandTarget.h"
#include "platform/MessageWindow.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/model/KeyFunctionIds.h"
#include "common/FramePacer.h"

#include <QAbstractScrollArea>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <vector>

class CMainFrame;
class CTermoraSession;
class QPainter;
class QPrinter;
class ScreenPainter;

class CTermoraView : public QAbstractScrollArea,
                     public SessionView,
                     public platform::MessageWindow,
                     public platform::CommandTarget
{
public:
    // Messages the view handles: wParam = session number 1..99, that session's type-ahead is
    // replayed whether or not it is shown; re-layout.
    static constexpr std::uint32_t WM_REPLAY_TYPEAHEAD = 1245;
    static constexpr std::uint32_t WM_VIEW_RELAYOUT = 1252;
    // The smallest cell font fitting goes down to.
    static constexpr int kMinimumFitHeight = 6;
    static constexpr int kMinimumFitWidth = 4;
    // The print dialog's "Print to File..." button (AskPrintTarget), by its id as object name.
    static constexpr std::uint16_t kPrintToFileButton = 1040;

    // `caption` is the frame title while no session is open ("Termora" and the version).
    CTermoraView(CMainFrame* frame, const QString& caption, QWidget* parent = nullptr);
    ~CTermoraView() override;

    const QString& Caption() const { return m_caption; }

    // The main frame's active session; null while there is none (or no frame). Virtual so that
    // tests can show a session of their own.
    virtual CTermoraSession* GetActiveSession() const;

    // The centring margins, negated: the screen pixel at the client area's top-left corner.
    QPoint GetScreenOrigin() const;
    // The cell size that fits the client size (width, height) when the profile scales the font to
    // the window; false when no size could be fitted (the font stays).
    bool FitFontToWindow(int width, int height);
    // The clipboard's text, empty when it holds none.
    static QString GetClipboardText();

    // Whether a key-function or character command is enabled for the shown session; nullopt for
    // ids the view does not decide (the character keys stay as they are).
    std::optional<bool> IsCommandEnabled(std::uint32_t id) const;

    // The caret as the view holds it (screen pixels, before the centring offset), and whether it
    // is shown (hide count 0).
    QRect CaretRect() const { return m_caretRect; }
    int CaretShape() const { return m_caretShape; }
    bool CaretShown() const { return m_caretHideCount == 0; }

    // ---- SessionView ----
    void UpdateLayout() override;
    void UpdateScrollBar() override;
    int ScrollPosition() const override;
    void SetScrollPosition(int row) override;
    bool DestroyCursor() override;
    void PlaceCursor(int address, const QRect& rect, int shape) override;
    bool HasFocus() const override;
    QPoint ScreenOrigin() const override { return GetScreenOrigin(); }
    QRect ClientRect() const override;
    QPoint MapToGlobal(const QPoint& point) const override;
    bool HasPendingUpdate() const override { return !m_pendingRegion.isEmpty(); }
    void InvalidateRect(const QRect& rect) override;
    void InvalidateAll() override;
    void UpdateNow() override;
    void ScrollWindow(int dy, const QRect& area) override;
    void AddRectTool(const QRect& rect) override { m_rectTools.push_back(rect); }
    void ClearRectTools() override { m_rectTools.clear(); }

    // ---- Commands ----
    bool onCommand(std::uint32_t id, int code, void* extra) override;

    // The edit and session commands of the view (CTermoraViewCommands.cpp): their menu state
    // (nullopt for ids the view does not decide) and running them (false for ids it does not
    // handle).
    struct CommandState
    {
        bool enabled = false;
        bool checkable = false;
        bool checked = false;
    };
    std::optional<CommandState> ViewCommandState(std::uint32_t id) const;
    bool RunViewCommand(std::uint32_t id);

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam,
                            std::intptr_t lParam) override;

    // Painting (CTermoraViewPaint.cpp).
    void paintEvent(QPaintEvent* event) override;
    void PaintNoSession(QPainter& painter);
    void PaintMargins(QPainter& painter, CTermoraSession& session);
    // The caret is shown and, when it blinks, in its visible phase.
    bool CaretVisible() const;
    // The caret's pixels (and its cross-hair lines) in view coordinates.
    QRegion CaretRegion() const;
    // The cross-hair lines the profile asks for, in screen pixels.
    std::vector<QRect> CrossHairLines(const CTermoraSession& session) const;
    void DrawCaret(ScreenPainter& screen, const CTermoraSession& session);
    void OnBlinkTimer();

    // Input (CTermoraViewInput.cpp).
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A key-down as the keyboard map sees it (`system`: with Alt, as the menu keys come);
    // whether the key was used (else it takes its ordinary course); `ranFunction` tells whether
    // the map gave it a key function.
    bool KeyDown(const QKeyEvent& event, bool system, bool fromRelease,
                 bool* ranFunction = nullptr);
    // One typed character after its key-down.
    void TypedCharacter(CTermoraSession& session, QChar character);
    // The scroll bar moved by the user (a QAbstractSlider action).
    void OnScrollAction(int action);
    // The alert of a refused drop (the application's alert sound).
    virtual void PlayAlert(unsigned kind);

    // Commands (CTermoraViewCommands.cpp). The file the user chooses in a save dialog (empty when
    // cancelled); `filter` in the "text|pattern|...||" form.
    virtual QString AskSaveFileName(const QString& caption, const QString& proposed,
                                    const QString& filter);
    // A program the user names (empty when cancelled).
    virtual QString AskProgramPath(const QString& caption, const QString& label);
    // Whether an existing chosen file may be written and whether to append (20526, 20527); a new
    // file is not appended to. False when the command ends.
    bool AcceptTargetFile(const QString& path, bool& append);
    void PasteClipboard(CTermoraSession& session, bool continuing);
    void SaveScreen(CTermoraSession& session, bool choose);
    void SaveClipboard(CTermoraSession& session, bool choose);
    // Print screen as the first case that applies: into the print file, raw, spooled, else on the
    // session's printer (after the print dialog for the Print command with PrintOptions 0x20).
    void PrintScreen(CTermoraSession& session, bool printCommand);
    // The page on the printer as chosen (Print Screen, Print, Print Preview's printer button): a
    // printer that is not there, or that cannot be painted on, is said in a box over `parent`,
    // as nothing printed.
    void PrintOnPrinter(CTermoraSession& session, QPrinter& printer, QWidget* parent);
    // The print dialog of Print and of Print Preview's printer button, on the printer, with the
    // toolkit's own print to file turned off as Print Setup has it: that choice opens the named
    // file itself, before the program's rule is asked (a pipe without a reader there held the
    // program, another user's dangling link got a file made through it). Its "Print to File..."
    // button (kPrintToFileButton) names the file with the program's own chooser
    // (AskSaveFileName; a name that exists is replaced only on Yes to 20501) instead, and the page
    // is written there by the rule (ScreenPrinter::PrintScreenToFile). True when accepted, with
    // `file` the file chosen or empty for the printer.
    bool AskPrintTarget(QPrinter& printer, QWidget* parent, const CTermoraSession& session,
                        QString& file);
    // Starts Orvaneftp (asking for its folder when it is not known).
    virtual void StartFtpClient();
    void ToggleEditOption(CTermoraSession& session, std::uint32_t id);
    // The session-changes policy holds logging as the profile set it.
    bool LoggingLocked() const;

private:
    // The frame size asked for, clamped so that the frame does not reach beyond the desktop's
    // work area from where it stands.
    static QSize FrameSizeFor(const QWidget& top, QSize size);
    // Paints what waits, at the end of the display frame the pacer held it back for.
    void PaintPending();

    CMainFrame* m_frame = nullptr;
    QString m_caption;

    // The caret: rectangle in screen pixels, shape code, hide count (0 shown), blink phase.
    QRect m_caretRect;
    int m_caretShape = 0;
    int m_caretHideCount = 1;
    bool m_blinkOn = true;
    QTimer m_blinkTimer;

    // The focus came by a mouse click not yet seen; the click on the screen that gave the focus
    // (its button-up is swallowed); a left double click (its button-up is swallowed).
    bool m_focusByMouse = false;
    bool m_focusClick = false;
    // The last press came while the window was not active: the focus it brings is its own.
    bool m_activatingPress = false;
    // Tells the focus-ins apart: a mark left by an earlier one is not cleared for a later one.
    std::uint64_t m_focusNumber = 0;
    // The press is the click that gave the focus (the mark is used up either way).
    bool TakeFocusClick();
    bool m_ignoreLeftUp = false;
    // A Num Lock key the keyboard map used as a terminal key still toggled the lock, which the
    // X server keeps: at its key-up the lock is given back. Giving it back sends no key event
    // here, so nothing waits for one.
    enum class NumLockRestore { Idle, AtKeyUp };
    NumLockRestore m_numLockRestore = NumLockRestore::Idle;

    // What waits to be painted (view pixels). Inside a paint, what the session marks is kept
    // aside and asked for after the paint (the part the paint did not cover).
    QRegion m_pendingRegion;
    QRegion m_deferredRegion;
    bool m_inPaint = false;
    // Repaints merged to one per display frame.
    FramePacer m_pacer;

    std::vector<QRect> m_rectTools;
};
