/*
 * Offers each event to the focus ring's Tab handling before the button's own, and reports the
 * focus it gains to the same host.
 */
#include "orvaneftp/ui/CFtpButton.h"

#include "common/ResourceText.h"
#include "orvaneftp/ui/FilePaneFocus.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QApplication>
#include <QStyle>

CFtpButton::CFtpButton(QWidget* parent) : QToolButton(parent)
{
    setIcon(QIcon::fromTheme(QStringLiteral("go-up"), style()->standardIcon(QStyle::SP_FileDialogToParent)));
    setToolTip(LoadResourceString(ftpuitext::UpOneLevel));
    setAutoRaise(false);
    setFocusPolicy(Qt::StrongFocus);
}

bool CFtpButton::event(QEvent* event)
{
    // This has to run before QToolButton::event, where Qt would take Tab as its ordinary focus
    // change.
    if (FilePaneFocus::HandleTab(m_host, event))
        return true;
    return QToolButton::event(event);
}

void CFtpButton::focusInEvent(QFocusEvent* event)
{
    QToolButton::focusInEvent(event);
    FilePaneFocus::Entered(m_host, m_ringPosition);
}
