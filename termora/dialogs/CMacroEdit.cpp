#include "termora/dialogs/CMacroEdit.h"

#include "termora/dialogs/CTermoraEditMacroDialog.h"

#include <QKeyEvent>

CMacroEdit::CMacroEdit(CTermoraEditMacroDialog& dialog, QWidget* parent)
    : QPlainTextEdit(parent), m_dialog(dialog)
{
}

bool CMacroEdit::event(QEvent* event)
{
    // Tab and Escape belong to the box too while the keys are written as macro keys.
    if (event->type() == QEvent::ShortcutOverride && m_dialog.EmulationKeys()) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && m_dialog.EmulationKeys()) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QPlainTextEdit::event(event);
}

void CMacroEdit::keyPressEvent(QKeyEvent* event)
{
    if (!m_dialog.EmulationKeys()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    m_dialog.TypedKey(*event);
    event->accept();
}
