// What the VT command set asks of the session: the host's window title, host command strings
// (only with the user's consent, never through a shell), print screen and the view's layout.
#include "termora/engine/CTermoraSession.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/CommandTarget.h"
#include "platform/MessageBox.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/SessionView.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// The view's Print Screen command.
constexpr std::uint32_t kHostPrintScreenCommand = 57608;

} // namespace

void CTermoraSession::SetHostTitle(const QString& title)
{
    m_hostTitle = title;
}

void CTermoraSession::RunHostCommand(const QString& command)
{
    if (command.trimmed().isEmpty())
        return;
    // The host is outside input: the user sees the exact string and must agree; No is the default.
    const QString text =
        FormatString(LoadResourceString(sessiontext::HostCommandQuestion), command);
    const int answer = platform::messageBox(text, m_title,
                                            platform::MB_YESNO | platform::MB_ICONQUESTION
                                                | platform::MB_DEFBUTTON2);
    if (answer != platform::IDYES)
        return;
    // An argument list started detached; no shell sees the string.
    if (RunLocalCommand(command, false) == 0)
        return;
    // A network or local path ("//...") the user agreed to is opened as a file: URL (QUrl decodes
    // its percent escapes); anything else is not handed to the desktop.
    if (command.startsWith(QStringLiteral("//"))) {
        const QUrl url(QStringLiteral("file:") + command, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QStringLiteral("file"))
            QDesktopServices::openUrl(url);
    }
}

void CTermoraSession::PrintScreen()
{
    if (m_shown && m_document)
        m_document->onCommand(kHostPrintScreenCommand, 0, nullptr);
}

void CTermoraSession::LayOutView()
{
    if (m_shown && m_view) {
        m_view->UpdateLayout();
        m_view->UpdateScrollBar();
    }
}
