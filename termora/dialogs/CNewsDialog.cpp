#include "termora/dialogs/CNewsDialog.h"

#include "common/DialogButtons.h"
#include "common/ShellCommands.h"
#include "platform/ModalDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

namespace {

// A browser that loads nothing: pictures, style sheets and frames of the news stay away, and a
// click on a link goes to the desktop's browser instead of here.
class InertBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int /*type*/, const QUrl& /*name*/) override { return QVariant(); }
};

bool webOrMail(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

} // namespace

bool CNewsDialog::IsRichText(const QString& message)
{
    return Qt::mightBeRichText(message);
}

CNewsDialog::CNewsDialog(const QString& message, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    m_message = new InertBrowser(this);
    SetControlId(m_message, Control::Message);
    m_message->setOpenLinks(false);
    m_message->setOpenExternalLinks(false);
    m_message->setReadOnly(true);
    const QString trimmed = message.trimmed();
    if (IsRichText(message)) {
        // Qt's rich text knows no scripts; the document is made first, so its links can be
        // checked, and shown without a base address.
        m_message->setHtml(message);
    } else if (trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
               || trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // A web page as the message: shown as its address, opened on a click.
        const QUrl url(trimmed);
        m_message->setHtml(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(QString::fromUtf8(url.toEncoded()).toHtmlEscaped(),
                                    trimmed.toHtmlEscaped()));
    } else {
        m_message->setPlainText(message);
    }
    connect(m_message, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (webOrMail(url))
            ShellOpen(url.toString(), 1);
    });
    m_dontCheck = new QCheckBox(QStringLiteral("Don't check for updates again"), this);
    SetControlId(m_dontCheck, Control::DontCheck);
    QDialogButtonBox* buttons = DialogButtons::OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_dontCheck);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(420, 260);
    setMinimumSize(sizeHint().boundedTo(QSize(420, 260)));
}

int CNewsDialog::DoModal()
{
    return platform::runModalDialog(*this);
}

bool CNewsDialog::DontCheckAgain() const
{
    return m_dontCheck->isChecked();
}
