/*
 * Carries three program options between the application, plain members and the controls of a
 * dialog page. TakeOptions fills the members and OnInitDialog copies them into the controls, so
 * TakeOptions has to run before the page is shown. Apply walks the same path backwards, from
 * controls to members to options. The toolbar check box and button stay outside this path: they
 * call the functions handed in through the ToolBar structure and do not mark the page as modified.
 */
#include "orvaneftp/ui/CGeneralPropertyPage.h"

#include "common/FormatString.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The title of the program picker; the filter offers every file, as programs have no extension
// here.
constexpr const char* kChooseTitle = "Select View Application - %s";

// The default for chooseProgram. Symbolic links stay unresolved, so picking a link yields the
// link's own path and the option keeps following it when its target changes.
QString ChooseProgram(QWidget* owner, const QString& title, const QString& current)
{
    return QFileDialog::getOpenFileName(owner, title, current, QString(), nullptr,
                                        QFileDialog::DontResolveSymlinks);
}

} // namespace

CGeneralPropertyPage::CGeneralPropertyPage(COrvaneftpApp& app, ToolBar toolBar, QWidget* parent)
    : CProgramPropertyPage(app, parent), chooseProgram(ChooseProgram), m_toolBar(std::move(toolBar))
{
    setObjectName(QStringLiteral("154"));
    auto* layout = new QVBoxLayout(this);
    // Adds a titled box to the page and returns its row. Widgets put into that row become children
    // of the box, although they are created with the page as parent.
    auto group = [this, layout](const QString& title) {
        auto* box = new QGroupBox(title, this);
        auto* row = new QHBoxLayout(box);
        layout->addWidget(box);
        return row;
    };
    QHBoxLayout* row = group(QStringLiteral("&Email address (password for anonymous login)"));
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("1030"));
    row->addWidget(m_email);
    row = group(QStringLiteral("&Startup"));
    m_showConnect = new QCheckBox(QStringLiteral("Show &connect dialog at startup"), this);
    m_showConnect->setObjectName(QStringLiteral("1031"));
    row->addWidget(m_showConnect);
    row = group(QStringLiteral("&Toolbar"));
    m_showToolBar = new QCheckBox(QStringLiteral("Show &standard toolbar"), this);
    m_showToolBar->setObjectName(QStringLiteral("1078"));
    row->addWidget(m_showToolBar);
    auto* customize = new QPushButton(QStringLiteral("Customize"), this);
    customize->setObjectName(QStringLiteral("1077"));
    row->addWidget(customize);
    row = group(QStringLiteral("\"View\" Application"));
    m_view = new QLineEdit(this);
    m_view->setObjectName(QStringLiteral("1066"));
    row->addWidget(m_view);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("1076"));
    browse->setMaximumWidth(40);
    row->addWidget(browse);
    layout->addStretch(1);

    // textEdited and clicked report user actions, not setText or setChecked; filling the controls
    // in UpdateData(false) therefore does not mark the page as modified.
    connect(m_email, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(m_view, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(m_showConnect, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(browse, &QPushButton::clicked, this, [this] { ChooseViewApplication(); });
    connect(customize, &QPushButton::clicked, this, [this] {
        if (m_toolBar.customize)
            m_toolBar.customize();
    });
    // The queued call holds its own copy of the function and has the application object as its
    // context, so it still runs if this page is gone by then.
    connect(m_showToolBar, &QCheckBox::clicked, this, [this] {
        // Posted to the main window; the sheet's OK or Cancel does not undo it.
        if (std::function<void()> toggle = m_toolBar.toggle)
            QMetaObject::invokeMethod(QCoreApplication::instance(), toggle, Qt::QueuedConnection);
    });
}

void CGeneralPropertyPage::TakeOptions()
{
    m_emailAddress = m_app.GetOption(COrvaneftpApp::kEmailAddress);
    m_viewApp = m_app.GetOption(COrvaneftpApp::kViewApp);
    // Text that is not a number becomes 0, which leaves the check box cleared.
    m_showConnectDialog = m_app.GetOption(COrvaneftpApp::kShowConnectionDialog).toInt();
}

void CGeneralPropertyPage::OnInitDialog()
{
    UpdateData(false);
    m_showToolBar->setChecked(m_toolBar.isVisible && m_toolBar.isVisible());
}

// True reads the controls into the members, false writes the members into the controls; all three
// values move together in either direction.
void CGeneralPropertyPage::UpdateData(bool fromControls)
{
    if (fromControls) {
        m_emailAddress = m_email->text();
        m_showConnectDialog = m_showConnect->isChecked() ? 1 : 0;
        m_viewApp = m_view->text();
        return;
    }
    m_email->setText(m_emailAddress);
    m_showConnect->setChecked(m_showConnectDialog != 0);
    m_view->setText(m_viewApp);
}

bool CGeneralPropertyPage::OnApply()
{
    // Controls that OnInitDialog has not filled are blank. Reading them would replace the values
    // from TakeOptions with empty text and store that.
    if (WasShown())
        UpdateData(true);
    m_app.SetOption(COrvaneftpApp::kEmailAddress, m_emailAddress);
    m_app.SetOption(COrvaneftpApp::kShowConnectionDialog, QString::number(m_showConnectDialog));
    m_app.SetOption(COrvaneftpApp::kViewApp, m_viewApp);
    m_applied = true;
    return CProgramPropertyPage::OnApply();
}

void CGeneralPropertyPage::ChooseViewApplication()
{
    // Typed text must reach the members first: the UpdateData(false) below rewrites all three
    // controls and would otherwise drop an e-mail address still being edited. It also gives the
    // picker the current program to start from.
    UpdateData(true);
    const QString title =
        FormatString(QString::fromLatin1(kChooseTitle), QString::fromLatin1(COrvaneftpApp::kProductName));
    const QString chosen = chooseProgram(this, title, m_viewApp);
    if (chosen.isEmpty() || chosen == m_viewApp)
        return;
    m_viewApp = chosen;
    SetModified();
    UpdateData(false);
}
