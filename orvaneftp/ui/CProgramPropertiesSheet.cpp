/*
 * Builds the three option pages and their buttons, then drives the pages through the common base
 * class. DoModal loads the application's values, initialises the first page and runs the sheet;
 * other pages are initialised when their tab is first chosen. A change in a page enables Apply
 * through onModified, and both OK and Apply go through Apply(), which visits the pages in tab
 * order.
 */
#include "orvaneftp/ui/CProgramPropertiesSheet.h"

#include "common/DialogButtons.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CFileTypesPage.h"
#include "orvaneftp/ui/CPropPageFolders.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

CProgramPropertiesSheet::CProgramPropertiesSheet(COrvaneftpApp& app,
                                                 CGeneralPropertyPage::ToolBar toolBar,
                                                 QWidget* parent, int firstPage)
    : CProgramPropertiesSheet(LoadResourceString(ftpuitext::ProgramOptions), app, std::move(toolBar), parent, firstPage)
{
}

CProgramPropertiesSheet::CProgramPropertiesSheet(const QString& caption, COrvaneftpApp& app,
                                                 CGeneralPropertyPage::ToolBar toolBar,
                                                 QWidget* parent, int firstPage)
    : QDialog(parent), m_app(app), m_firstPage(firstPage)
{
    setObjectName(QStringLiteral("CProgramPropertiesSheet"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // Pages are made without a parent; addTab hands them to the tab widget, which then owns them.
    m_general = new CGeneralPropertyPage(app, std::move(toolBar));
    m_fileTypes = new CFileTypesPage(app);
    m_folders = new CPropPageFolders(app);
    m_tabs->addTab(m_general, QStringLiteral("General"));
    m_tabs->addTab(m_fileTypes, QStringLiteral("File Types"));
    m_tabs->addTab(m_folders, QStringLiteral("Folders"));
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    DialogButtons::NameStandard(*buttons);
    m_apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
    m_apply->setObjectName(QStringLiteral("12321"));
    m_apply->setEnabled(false);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("9"));
    layout->addWidget(buttons);

    for (int index = 0; index < m_tabs->count(); ++index)
        Page(index)->onModified = [this] { m_apply->setEnabled(true); };
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(help, &QPushButton::clicked, this, [this] {
        // A help id of 0 means the page has no help to open.
        const uint32_t id = Page(m_tabs->currentIndex())->HelpId();
        if (id != 0)
            QDesktopServices::openUrl(QUrl(m_app.HelpUrl(id)));
    });
    // Connected after the tabs are added, because the first addTab already makes its page current
    // and would initialise it before DoModal has loaded the values.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            Page(index)->ShowFirstTime();
    });
}

CProgramPropertyPage* CProgramPropertiesSheet::Page(int index) const
{
    // The cast is unchecked, so each widget added as a tab has to be a CProgramPropertyPage.
    return static_cast<CProgramPropertyPage*>(m_tabs->widget(index));
}

int CProgramPropertiesSheet::DoModal()
{
    // Loaded before ShowFirstTime, which runs the page's OnInitDialog.
    m_general->TakeOptions();
    m_folders->TakeFolders();
    // A page number out of range, such as 5 with three tabs, falls back to the first tab.
    const int first = m_firstPage >= 0 && m_firstPage < m_tabs->count() ? m_firstPage : 0;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(first);
    }
    // Called directly because selecting a tab that is already current reports nothing; the blocker
    // above leaves this as the one call for other tabs too.
    Page(first)->ShowFirstTime();
    const int result = platform::runModalDialog(*this);
    // The dialog's result plays no part: changes taken over with Apply are saved even if Cancel
    // ends the sheet.
    if (m_general->Applied() || m_folders->Applied())
        m_app.SaveOptions();
    return result;
}

bool CProgramPropertiesSheet::Apply()
{
    for (int index = 0; index < m_tabs->count(); ++index) {
        CProgramPropertyPage* page = Page(index);
        // A page not yet shown has not run OnInitDialog, so its fields hold nothing to apply.
        if (!page->WasShown())
            continue;
        if (!page->OnApply()) {
            m_tabs->setCurrentIndex(index);
            // The field the page named keeps the focus.
            if (QWidget* field = page->focusWidget())
                field->setFocus(Qt::OtherFocusReason);
            // Pages before the refusing one stay applied: if the third refuses, the first two are
            // not undone. The Apply button is left as it was.
            return false;
        }
    }
    m_apply->setEnabled(false);
    return true;
}

void CProgramPropertiesSheet::accept()
{
    // On a refusal the base class is not called, which keeps the sheet open.
    if (Apply())
        QDialog::accept();
}
