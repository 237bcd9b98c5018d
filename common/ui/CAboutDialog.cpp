/*
 * Builds the about box once, in its constructor: the text label, two links and an OK button that
 * closes the dialog through accept. Each link gets a shown text and a separate target, because the
 * link opens only addresses with a scheme, which the shown texts lack.
 */
#include "common/ui/CAboutDialog.h"

#include "common/FormatString.h"
#include "common/ui/CHyperLink.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

CAboutDialog::CAboutDialog(const QString& productName, const QString& release, QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_homePage(new CHyperLink(this)),
      m_mail(new CHyperLink(this))
{
    SetControlId(this, Control::Dialog);
    setWindowTitle(FormatString(u"About %s", productName));
    SetControlId(m_text, Control::Text);
    // Set before the text, so that a product name with markup characters is shown literally.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setText(AboutText(productName, release));
    SetControlId(m_homePage, Control::HomePage);
    m_homePage->SetLink(QString::fromLatin1(kHomePage));
    // The home page over TLS.
    m_homePage->SetTarget(FormatString(u"https://%s", QString::fromLatin1(kHomePage)));
    SetControlId(m_mail, Control::Mail);
    m_mail->SetLink(QString::fromLatin1(kSupportMail));
    m_mail->SetTarget(FormatString(u"mailto:%s", QString::fromLatin1(kSupportMail)));

    // Has no parent yet; addLayout below hands it to the dialog's layout, which then owns it.
    auto* links = new QFormLayout;
    links->addRow(QStringLiteral("Home Page:"), m_homePage);
    links->addRow(QStringLiteral("E-mail:"), m_mail);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(links);
    layout->addWidget(buttons);
}

QString CAboutDialog::AboutText(const QString& productName, const QString& release)
{
    // __DATE__ is the day this source was compiled, so rebuilding other sources alone leaves it
    // unchanged.
    return FormatString(u"%s release %s\nBuild date: %s\n%s", productName, release,
                        QString::fromLatin1(__DATE__), QString::fromLatin1(kNotice));
}
