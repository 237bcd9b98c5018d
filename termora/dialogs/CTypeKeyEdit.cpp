/*
 * Keeps Qt from acting on keys itself: event() intercepts them before QLineEdit can, and the two
 * key handlers pass them to the dialog and mark them handled.
 */
#include "termora/dialogs/CTypeKeyEdit.h"

#include "termora/dialogs/CTypeKeyDialog.h"

#include <QKeyEvent>

CTypeKeyEdit::CTypeKeyEdit(CTypeKeyDialog& dialog, QWidget* parent)
    : QLineEdit(parent), m_dialog(dialog)
{
    setReadOnly(true);
}

bool CTypeKeyEdit::event(QEvent* event)
{
    switch (event->type()) {
    // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which the next case
    // forwards.
    case QEvent::ShortcutOverride:
        // Alt+O, Alt+R and Alt+C are keys to capture here, not the buttons' mnemonics.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Tab moves no focus.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease:
        keyReleaseEvent(static_cast<QKeyEvent*>(event));
        return true;
    default:
        return QLineEdit::event(event);
    }
}

void CTypeKeyEdit::keyPressEvent(QKeyEvent* event)
{
    m_dialog.OnKeyDown(*event);
    event->accept();
}

void CTypeKeyEdit::keyReleaseEvent(QKeyEvent* event)
{
    m_dialog.OnKeyUp(*event);
    event->accept();
}
