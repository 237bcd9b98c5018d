/*
 * Turns a label into a clickable link. Entering and leaving switch the underline, and a left press
 * calls Open, which picks the address, checks its scheme and only then hands it to the desktop.
 * The mouse handlers accept their events, so a click does not reach the parent widget.
 */
#include "common/ui/CHyperLink.h"

#include "common/ShellCommands.h"

#include <QMouseEvent>
#include <QPalette>
#include <QUrl>

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(colours);
}

void CHyperLink::SetLink(const QString& text)
{
    setText(text);
}

bool CHyperLink::Open() const
{
    const QString address = (m_target.isEmpty() ? text() : m_target).trimmed();
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme != u"http" && scheme != u"https" && scheme != u"mailto")
        return false;
    return ShellOpen(address, 1) == 0;
}

void CHyperLink::SetUnderlined(bool underlined)
{
    QFont shown = font();
    shown.setUnderline(underlined);
    setFont(shown);
}

void CHyperLink::enterEvent(QEnterEvent* event)
{
    SetUnderlined(true);
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event)
{
    SetUnderlined(false);
    QLabel::leaveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Open();
    event->accept();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CHyperLink::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Does not call the base class, whose default handling calls mousePressEvent and would open
    // the link a second time.
    event->accept();
}
