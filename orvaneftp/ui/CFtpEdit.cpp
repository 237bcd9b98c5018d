/*
 * A line edit that takes part in the file panes' focus ring and changes its colours as its pane
 * becomes active or inactive.
 */
#include "orvaneftp/ui/CFtpEdit.h"

#include "orvaneftp/ui/FilePaneFocus.h"

#include <QPalette>

CFtpEdit::CFtpEdit(QWidget* parent) : QLineEdit(parent) {}

void CFtpEdit::SetActiveCaption(bool active)
{
    if (active == m_activeCaption)
        return;
    m_activeCaption = active;
    QPalette colours = QWidget::palette();
    if (active) {
        colours.setColor(QPalette::Base, colours.color(QPalette::Active, QPalette::Highlight));
        colours.setColor(QPalette::Text, Qt::white);
    } else {
        // A default palette sets no colours of its own, so the field inherits the usual ones
        // again.
        colours = QPalette();
    }
    setPalette(colours);
}

bool CFtpEdit::event(QEvent* event)
{
    if (FilePaneFocus::HandleTab(m_host, event))
        return true;
    return QLineEdit::event(event);
}

void CFtpEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    FilePaneFocus::Entered(m_host, m_ringPosition);
}
