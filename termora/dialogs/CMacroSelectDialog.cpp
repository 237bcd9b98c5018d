/*
 * Fills a sorted list once, in the constructor, with the names of the store's macros whose group
 * equals the one passed in, so macros added to the store later do not appear. Accepting copies the
 * chosen name out of the list before the dialog closes, and the caller reads it through
 * ChosenName() once DoModal() has returned true.
 */
#include "termora/dialogs/CMacroSelectDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CMacroSelectDialog::CMacroSelectDialog(const CTermoraPersistentData& store, std::uint32_t group,
                                       QWidget* parent)
    : QDialog(parent), m_store(store), m_group(group)
{
    SetControlId(this, Control::Dialog);
    auto* label = new QLabel(QStringLiteral("Select &Macro"), this);
    m_list = new QListWidget(this);
    SetControlId(m_list, Control::List);
    m_list->setSortingEnabled(true);
    label->setBuddy(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(DialogButtons::OkCancel(*this));
    FillList();
    setWindowTitle(FormatString(LoadResourceString(dialogtext::MacroSelectCaption), "Termora"));
}

void CMacroSelectDialog::FillList()
{
    m_list->clear();
    for (const auto& entry : m_store.Macros()) {
        if (entry.second->GetGroup() == m_group)
            m_list->addItem(entry.second->GetName());
    }
}

bool CMacroSelectDialog::DoModal()
{
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

void CMacroSelectDialog::accept()
{
    // An item can be current without being selected, so both are checked. With nothing selected
    // the dialog still closes as accepted, and the caller has to test for an empty name.
    const QListWidgetItem* item = m_list->currentItem();
    m_chosen = item && item->isSelected() ? item->text() : QString();
    QDialog::accept();
}
