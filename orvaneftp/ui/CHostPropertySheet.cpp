/*
 * Presents one session in six tabbed pages and applies them together. Pages are filled when their
 * tab first comes to the front, through ShowFirstTime. Apply visits them in tab order and stops at
 * the first refusal, without taking back what earlier pages have already stored. Save runs Apply
 * and leaves the sheet open, OK closes it on success, and Cancel closes it without applying.
 */
#include "orvaneftp/ui/CHostPropertySheet.h"

#include "common/ResourceText.h"
#include "orvaneftp/ui/CDownloadPage.h"
#include "orvaneftp/ui/CFirewallPropertyPage.h"
#include "orvaneftp/ui/CFoldersPropertyPage.h"
#include "orvaneftp/ui/CHostPropertyPage.h"
#include "orvaneftp/ui/CProxyPropertyPage.h"
#include "orvaneftp/ui/CUploadPage.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

CHostPropertySheet::CHostPropertySheet(const QString& caption, COrvaneftpApp& app,
                                       CFtpPersistentSession* session, QWidget* parent,
                                       int firstPage)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CHostPropertySheet"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // The order is tied to titles below and to the firstPage and Page indexes. The pages are
    // created without a parent; the tab widget takes them over in addTab.
    m_pages = {new CHostPropertyPage(app, session), new CFoldersPropertyPage(app, session),
               new CProxyPropertyPage(app, session), new CFirewallPropertyPage(app, session),
               new CDownloadPage(app, session), new CUploadPage(app, session)};
    const char* titles[] = {"Host", "Options", "Connection", "Firewall", "Download", "Upload"};
    for (int index = 0; index < m_pages.size(); ++index) {
        m_tabs->addTab(m_pages[index], QString::fromLatin1(titles[index]));
        // m_save is still null here. The callback relies on the button being created before the
        // first ShowFirstTime call further down.
        m_pages[index]->onModified = [this] { m_save->setEnabled(true); };
    }
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_save = buttons->addButton(LoadResourceString(ftpuitext::Save), QDialogButtonBox::ApplyRole);
    m_save->setObjectName(QStringLiteral("12321"));
    m_save->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { Apply(); });
    // Connected after the tabs were added, so the switch to tab 0 that the first addTab causes
    // does not fill a page.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_pages[index]->ShowFirstTime();
    });
    // With firstPage 0 the index does not change and no signal comes, hence the explicit call
    // below. The index must be that of an existing page, as m_pages is read without a check.
    m_tabs->setCurrentIndex(firstPage);
    m_pages[firstPage]->ShowFirstTime();
    // A tab widget's own size hint cuts its tab row at 200 pixels when the tabs can scroll: the
    // sheet opens wide enough for the whole row and for its widest page.
    const QSize hint = sizeHint();
    // Tab row plus what the sheet adds around the tab widget, plus frames and 8 spare pixels. For
    // a row of 520, a sheet hint of 440, a tab widget hint of 418 and a frame of 1 this gives 520
    // + 22 + 2 + 8 = 552, which wins over 440.
    const int row = m_tabs->tabBar()->sizeHint().width() + hint.width() - m_tabs->sizeHint().width()
                    + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 8;
    resize(qMax(hint.width(), row), hint.height());
}

int CHostPropertySheet::DoModal()
{
    return platform::runModalDialog(*this);
}

bool CHostPropertySheet::Apply()
{
    for (int index = 0; index < m_pages.size(); ++index) {
        if (!m_pages[index]->OnApply()) {
            // The refusing page comes to the front, and Save keeps its state because the line that
            // disables it is not reached.
            m_tabs->setCurrentIndex(index);
            return false;
        }
    }
    m_save->setEnabled(false);
    return true;
}

void CHostPropertySheet::accept()
{
    if (Apply())
        QDialog::accept();
}
