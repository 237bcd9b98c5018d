// The view's input: keys through the session's keyboard map, typed characters, mouse buttons,
// the wheel, the focus and the caret it brings, dropped files and the field tooltips.

#include "termora/shell/CTermoraView.h"

#include "platform/InputClock.h"
#include "platform/KeyIdentity.h"
#include "platform/X11Keyboard.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/keys/KeyInput.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/MainMenuResource.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <optional>

namespace {

// Key flags as the keyboard map reads them: the scan code, the extended key, a repeated key-down.
constexpr unsigned kKeyFlagExtended = 0x100;
constexpr unsigned kKeyFlagRepeated = KeyInput::kKeyRepeated;

// The Alt keys that are swallowed when the map leaves them unassigned, so that a shown session is
// not closed or its menu opened by them: Alt+Print Screen, Alt+F1, Alt+F4, Alt+F10.
bool IsSwallowedSystemKey(int virtualKey)
{
    return virtualKey == platform::VK_SNAPSHOT || virtualKey == platform::VK_F1
        || virtualKey == platform::VK_F1 + 3 || virtualKey == platform::VK_F1 + 9;
}

// The character typed with a key, as the key path takes it: Delete gives none (its DEL is the
// X keyboard's, not a typed character).
bool IsTypedCharacter(int virtualKey, QChar character)
{
    return !(virtualKey == platform::VK_DELETE && character.unicode() == 0x7F);
}

} // namespace

// ---- Keys ----

bool CTermoraView::focusNextPrevChild(bool /*next*/)
{
    // Tab and Back Tab are terminal keys.
    return false;
}

void CTermoraView::keyPressEvent(QKeyEvent* event)
{
    platform::KeyIdentity::noteKeyPress(*event);
    // Full screen has no window menu: Alt+Space opens the context menu instead.
    if (m_frame && m_frame->IsFullScreen() && event->key() == Qt::Key_Space
        && (event->modifiers() & Qt::AltModifier)) {
        m_frame->PostCommand(menuid::ContextMenu, 0);
        event->accept();
        return;
    }
    if (!GetActiveSession()) {
        event->ignore();
        return;
    }
    const platform::KeyStroke stroke = platform::KeyIdentity::fromKeyEvent(*event);
    // Print Screen is taken when it is released: its press rarely reaches a window.
    if (stroke.virtualKey == platform::VK_SNAPSHOT) {
        event->accept();
        return;
    }
    const bool alt = (stroke.modifiers & platform::KeyModAlt) != 0;
    const bool ctrl = (stroke.modifiers & platform::KeyModCtrl) != 0;
    // Keys with Alt (not AltGr, which comes as Ctrl+Alt) and F10 are the menu's keys.
    const bool system = !ctrl && (alt || stroke.virtualKey == platform::VK_F1 + 9);
    bool ranFunction = false;
    if (KeyDown(*event, system, false, &ranFunction))
        event->accept();
    else
        event->ignore();
    if (!system && event->key() == Qt::Key_NumLock && !event->isAutoRepeat())
        m_numLockRestore = ranFunction ? NumLockRestore::AtKeyUp : NumLockRestore::Idle;
}

void CTermoraView::keyReleaseEvent(QKeyEvent* event)
{
    platform::KeyIdentity::noteKeyRelease(*event);
    const platform::KeyStroke stroke = platform::KeyIdentity::fromKeyEvent(*event);
    if (stroke.virtualKey == platform::VK_SNAPSHOT && !event->isAutoRepeat()
        && GetActiveSession()) {
        // Looked up like a fresh, non-extended key-down of Print Screen.
        const bool system = (stroke.modifiers & platform::KeyModAlt) != 0
            && (stroke.modifiers & platform::KeyModCtrl) == 0;
        KeyDown(*event, system, true);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(event);
    if (event->key() == Qt::Key_NumLock && !event->isAutoRepeat()
        && m_numLockRestore == NumLockRestore::AtKeyUp) {
        m_numLockRestore = NumLockRestore::Idle;
        // The server has toggled the lock once over the press and the release: toggle it back.
        if (const std::optional<bool> locked = platform::X11Keyboard::numLockLocked();
            locked && platform::X11Keyboard::setNumLockLocked(!*locked))
            platform::KeyIdentity::setNumLockOn(!*locked);
    }
}

void CTermoraView::inputMethodEvent(QInputMethodEvent* event)
{
    // A composed character (a dead key and its letter) is typed like the key's own character.
    CTermoraSession* session = GetActiveSession();
    if (!session) {
        event->ignore();
        return;
    }
    const std::weak_ptr<const void> life = session->LifeToken();
    for (const QChar character : event->commitString()) {
        if (life.expired())
            break;
        TypedCharacter(*session, character);
    }
    event->accept();
}

bool CTermoraView::KeyDown(const QKeyEvent& event, bool system, bool fromRelease,
                           bool* ranFunction)
{
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return false;
    const platform::KeyStroke stroke = platform::KeyIdentity::fromKeyEvent(event);
    unsigned flags = stroke.scanCode & 0xFFu;
    if (stroke.extended)
        flags |= kKeyFlagExtended;
    if (event.isAutoRepeat())
        flags |= kKeyFlagRepeated;
    if (fromRelease)
        flags &= ~(kKeyFlagRepeated | kKeyFlagExtended);
    int virtualKey = stroke.virtualKey;
    if (virtualKey == 255)
        virtualKey = CTermoraStatic::GetVirtualKeyFromScanCode(std::uint16_t(flags));
    // Shift alone is no key of the map.
    if (!system && virtualKey == platform::VK_SHIFT)
        return true;

    const std::uint8_t held = stroke.modifiers
        & (platform::KeyModAlt | platform::KeyModCtrl | platform::KeyModShift
           | platform::KeyModAppl);
    const std::uint8_t modifiers = CTermoraStatic::ComposeModifierState(
        std::uint16_t(virtualKey), std::uint16_t(flags), held,
        platform::KeyIdentity::numLockOn());
    KeyInput::KeyStroke key;
    key.virtualKey = virtualKey;
    key.keyFlags = flags;
    key.modifiers = modifiers;
    key.held = held;
    key.text = platform::KeyIdentity::characterOf(event);
    key.system = system;
    key.fromRelease = fromRelease;
    // In a character session a key the map left alone sends what xterm sends (Alt as an ESC
    // prefix, modified cursor and function keys); F10 alone and the swallowed Alt keys stay the
    // frame's.
    key.frameKey = (system && IsSwallowedSystemKey(virtualKey))
        || (virtualKey == platform::VK_F1 + 9 && held == 0);
    // A key function can replay a macro, which handles window messages: the session may be gone
    // when it returns.
    if (session->Keys().KeyDown(key, ranFunction))
        return true;
    if (system)
        return IsSwallowedSystemKey(virtualKey);
    const std::weak_ptr<const void> life = session->LifeToken();
    for (const QChar character : platform::KeyIdentity::characterOf(event)) {
        if (life.expired())
            break;
        if (IsTypedCharacter(virtualKey, character))
            TypedCharacter(*session, character);
    }
    return true;
}

void CTermoraView::TypedCharacter(CTermoraSession& session, QChar character)
{
    char16_t code = character.unicode();
    // Upper-case input converts as the C library does in its default locale: a to z only.
    if ((session.Profile().KeyboardOptions & kbdopt::UpperCaseInput) && code >= u'a'
        && code <= u'z')
        code = char16_t(code - u'a' + u'A');
    session.TypeCharacter(code);
}

// ---- Mouse ----

void CTermoraView::mousePressEvent(QMouseEvent* event)
{
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return;
    const QPoint point = event->position().toPoint();
    // Without a window manager (or with one that hands the click on before it activates the
    // window) the focus comes after the press that brings it.
    m_activatingPress = !isActiveWindow();
    if (TakeFocusClick()) {
        // The click that gave the focus does not act on the screen.
        int column = 0;
        int row = 0;
        if (session->Presentation().PointToCell(point.x(), point.y(), column, row))
            m_focusClick = true;
    }
    switch (event->button()) {
    case Qt::LeftButton:
        if (m_focusClick)
            return;
        m_ignoreLeftUp = false;
        session->Selection().LeftButtonDown(point.x() + GetScreenOrigin().x(),
                                            point.y() + GetScreenOrigin().y(),
                                            std::uint32_t(event->timestamp()));
        break;
    case Qt::MiddleButton:
    case Qt::RightButton:
        if (m_focusClick) {
            m_focusClick = false;
            return;
        }
        session->Keys().OnMouseKey(point.x(), point.y(),
                            event->button() == Qt::MiddleButton ? platform::VK_MBUTTON
                                                                : platform::VK_RBUTTON,
                            0);
        break;
    default:
        break;
    }
}

void CTermoraView::mouseReleaseEvent(QMouseEvent* event)
{
    CTermoraSession* session = GetActiveSession();
    if (!session || event->button() != Qt::LeftButton)
        return;
    if (m_focusClick) {
        m_focusClick = false;
        return;
    }
    if (std::exchange(m_ignoreLeftUp, false))
        session->Selection().IgnoreNextButtonUp();
    const QPoint point = event->position().toPoint() + GetScreenOrigin();
    session->Selection().LeftButtonUp(point.x(), point.y(), std::uint32_t(event->timestamp()));
}

void CTermoraView::mouseMoveEvent(QMouseEvent* event)
{
    CTermoraSession* session = GetActiveSession();
    if (!session || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint() + GetScreenOrigin();
    session->Selection().MouseMove(point.x(), point.y());
}

void CTermoraView::mouseDoubleClickEvent(QMouseEvent* event)
{
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return;
    const QPoint point = event->position().toPoint();
    int virtualKey = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        // The double click comes instead of its second press: a click waiting for it was its
        // first one.
        session->Selection().LeftDoubleClick(std::uint32_t(event->timestamp()));
        // The button-up that ends the double click is not a click of its own.
        m_ignoreLeftUp = true;
        virtualKey = platform::VK_LBUTTON;
        break;
    case Qt::MiddleButton:
        virtualKey = platform::VK_MBUTTON;
        break;
    case Qt::RightButton:
        virtualKey = platform::VK_RBUTTON;
        break;
    default:
        return;
    }
    session->Keys().OnMouseKey(point.x(), point.y(), virtualKey, platform::KeyModExtended);
}

void CTermoraView::wheelEvent(QWheelEvent* event)
{
    CTermoraSession* session = GetActiveSession();
    if (!session) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta != 0)
        session->Presentation().Scroll(delta <= 0 ? ScrollLineDown
                                   : ScrollLineUp,
                        0);
    event->accept();
}

// ---- Focus ----

void CTermoraView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (CTermoraSession* session = GetActiveSession()) {
        if (session->Presentation().ScrollBackPosition() == 0 && session->CellCount() > 0) {
            const int address = std::min(session->CursorAddress(), session->CellCount() - 1);
            PlaceCursor(address, session->Presentation().GetCursorRect(address),
                        session->Presentation().GetCaretShape());
        }
    }
    // The click that gives the focus does not act. A window manager that activates the window
    // on a click hands the press on after the focus: the first press made before the focus came
    // is that click, and the server tells when every input made until then has been delivered (a
    // press after that, or after an activation from the keyboard, acts). A click on the view
    // itself gives the focus just before its press is delivered. A press on a window not yet
    // active brings its focus after it: that focus marks nothing.
    const bool ownPress = std::exchange(m_activatingPress, false);
    m_focusByMouse = !ownPress
        && (event->reason() == Qt::MouseFocusReason
            || event->reason() == Qt::ActiveWindowFocusReason);
    if (m_focusByMouse) {
        const std::uint64_t number = ++m_focusNumber;
        platform::InputClock::AfterPendingInput([view = QPointer<CTermoraView>(this),
                                                 number](std::uint32_t) {
            if (view && view->m_focusNumber == number)
                view->m_focusByMouse = false;
        });
    }
}

bool CTermoraView::TakeFocusClick()
{
    return std::exchange(m_focusByMouse, false);
}

void CTermoraView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    platform::KeyIdentity::noteFocusLost();
    m_focusByMouse = false;
    m_activatingPress = false;
    if (GetActiveSession())
        DestroyCursor();
}

// ---- Size ----

void CTermoraView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    CTermoraSession* session = GetActiveSession();
    if (!session)
        return;
    if (session->Profile().FontOptions & fontopt::ScaleToWindow)
        FitFontToWindow(viewport()->width(), viewport()->height());
    session->Presentation().SyncScrollBar();
}

// ---- Drops ----

void CTermoraView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTermoraView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTermoraView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    event->acceptProposedAction();
    CTermoraSession* session = GetActiveSession();
    if (!session || !IsFamilyIn3270Group(session->CurrentFamily())) {
        PlayAlert(0);
        return;
    }
    // The first dropped file goes up to the host; the others are ignored.
    const QList<QUrl> urls = data->urls();
    const QString path = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    if (path.isEmpty())
        return;
    CTermoraSessionProfile& profile = session->Profile();
    profile.FileTransferHostFile = QFileInfo(path).fileName().replace(QLatin1Char('.'),
                                                                      QLatin1Char(' '));
    profile.FileTransferPCFile = path;
    if (session->Personality().FileTransfer)
        session->Personality().FileTransfer(*session);
}

void CTermoraView::PlayAlert(unsigned kind)
{
    if (m_frame)
        m_frame->PlayAlert(kind);
    else if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
        app->PlayAlert(kind);
    else
        QApplication::beep();
}

// ---- Tooltips ----

bool CTermoraView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const CTermoraSession* session = GetActiveSession();
        QString text;
        for (const QRect& tool : m_rectTools) {
            if (session && tool.contains(help->pos())) {
                text = session->Presentation().FieldTipText(help->pos());
                break;
            }
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
