/*
 * Edits the application's list of text extensions through a sorted list box. The page keeps no
 * copy of its own: OnAdd and OnRemove read the current list from the application, build a changed
 * one and hand it to StoreList, which writes it and fills the box again. OnDefaults lets the
 * application reset the list and then only refreshes the view.
 */
#include "orvaneftp/ui/CFileTypesPage.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "platform/MessageBox.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CFileTypesPage::CFileTypesPage(COrvaneftpApp& app, QWidget* parent) : CProgramPropertyPage(app, parent)
{
    setObjectName(QStringLiteral("200"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("&ASCII Mode File Extensions"), this);
    auto* grid = new QGridLayout(box);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1032"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1005"));
    m_list->setSortingEnabled(true);
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("1062"));
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("1063"));
    auto* defaults = new QPushButton(QStringLiteral("Defaults"), this);
    defaults->setObjectName(QStringLiteral("1064"));
    m_add->setEnabled(false);
    m_remove->setEnabled(false);
    grid->addWidget(m_edit, 0, 0);
    grid->addWidget(m_add, 0, 1);
    // The list spans rows 1 to 3 and row 3 takes the spare height, which keeps Remove and Defaults
    // at the top beside it.
    grid->addWidget(m_list, 1, 0, 3, 1);
    grid->addWidget(m_remove, 1, 1);
    grid->addWidget(defaults, 2, 1);
    grid->setRowStretch(3, 1);
    layout->addWidget(box);

    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_add->setEnabled(!text.isEmpty()); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { m_remove->setEnabled(true); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
}

void CFileTypesPage::OnInitDialog()
{
    FillList();
}

void CFileTypesPage::FillList()
{
    m_list->clear();
    m_list->addItems(m_app.TextExtensions());
}

void CFileTypesPage::StoreList(const QStringList& list)
{
    // The option holds the extensions as one text with commas between them. FillList then reads
    // them back from the application, so the box shows what is in force.
    m_app.SetOptionList(COrvaneftpApp::kAutomode, list.join(u','));
    FillList();
    SetModified();
}

void CFileTypesPage::OnAdd()
{
    // One leading dot is dropped, so .txt is stored as txt and a lone dot adds nothing.
    QString text = m_edit->text();
    if (text.startsWith(u'.'))
        text.remove(0, 1);
    if (text.isEmpty())
        return;
    QStringList list = m_app.TextExtensions();
    // Finds the place that keeps the order, the end by default: ini goes to index 1 between htm
    // and txt. The search stops at the first greater entry, so it relies on a list sorted without
    // regard to case. An equal entry, such as TXT for txt, ends the call and leaves the typed text
    // in the field.
    qsizetype position = list.size();
    for (qsizetype index = 0; index < list.size(); ++index) {
        const int order = QString::compare(list[index], text, Qt::CaseInsensitive);
        if (order == 0)
            return;
        if (order > 0) {
            position = index;
            break;
        }
    }
    list.insert(position, text);
    // Emptying the field also disables Add, through textChanged.
    m_edit->clear();
    StoreList(list);
}

void CFileTypesPage::OnRemove()
{
    // Remove is not disabled again once a selection has enabled it, so a click can come with
    // nothing selected.
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString text = selected.front()->text();
    QStringList list;
    // Entries that differ from the chosen one only in case are left out as well.
    for (const QString& entry : m_app.TextExtensions()) {
        if (QString::compare(entry, text, Qt::CaseInsensitive) != 0)
            list << entry;
    }
    StoreList(list);
}

void CFileTypesPage::OnDefaults()
{
    if (platform::messageBox(LoadResourceString(ftpuitext::RestoreDefaultsQuestion), QString::fromLatin1(COrvaneftpApp::kProductName),
                             platform::MB_OKCANCEL)
        != platform::IDOK)
        return;
    m_app.RestoreDefaultTextExtensions();
    FillList();
    SetModified();
}
