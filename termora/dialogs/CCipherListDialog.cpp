/*
 * Moves cipher names between a sorted list of what is on offer and an ordered list of what is
 * chosen. A blank initial list starts with every offered suite chosen; otherwise the chosen list
 * is built from the initial text and its entries are taken out of the offer. The button handlers
 * move list items across or reorder them, then refresh which buttons are enabled. The result text
 * changes only on OK, when the chosen list is joined in its order.
 */
#include "termora/dialogs/CCipherListDialog.h"

#include "common/DialogButtons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

CCipherListDialog::CCipherListDialog(const QStringList& names, const QString& initialList,
                                     const QStringList& directives, QWidget* parent)
    : QDialog(parent), m_names(names), m_directives(directives), m_initial(initialList),
      m_result(initialList)
{
    SetControlId(this, Control::Dialog);
    setWindowTitle(QStringLiteral("Select Cipher(s)"));
    m_available = new QListWidget(this);
    SetControlId(m_available, Control::Available);
    m_available->setSortingEnabled(true);
    auto button = [this](int id, const char* text) {
        auto* made = new QPushButton(QString::fromLatin1(text), this);
        SetControlId(made, id);
        // Keeps Enter from pressing one of these buttons just because it has the focus.
        made->setAutoDefault(false);
        return made;
    };
    m_add = button(Control::Add, "Add ->");
    m_remove = button(Control::Remove, "<- Remove");
    m_reset = button(Control::Reset, "Reset");
    // The chosen list between the two columns of buttons, as it is drawn and Tab takes it.
    m_chosen = new QListWidget(this);
    SetControlId(m_chosen, Control::Chosen);
    m_up = button(Control::MoveUp, "Move Up");
    m_down = button(Control::MoveDown, "Move Down");
    m_clear = button(Control::Clear, "Clear");
    QPushButton* cbc = button(Control::RemoveCbc, "Remove all CBC ciphers");
    QDialogButtonBox* buttons = DialogButtons::OkCancel(*this);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    SetControlId(help, Control::Help);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        // Tested at the click, since the handler is set after construction and may be absent.
        if (m_help)
            m_help();
    });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Available Ciphers"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Selected Ciphers"), this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_remove, m_reset})
        middle->addWidget(b);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_chosen, 1, 2);
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {m_up, m_down, m_clear, cbc})
        right->addWidget(b);
    right->addStretch(1);
    grid->addLayout(right, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, &CCipherListDialog::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CCipherListDialog::OnRemove);
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(m_clear, &QPushButton::clicked, this, &CCipherListDialog::OnClear);
    connect(m_reset, &QPushButton::clicked, this, &CCipherListDialog::OnReset);
    connect(cbc, &QPushButton::clicked, this, &CCipherListDialog::OnRemoveCbc);
    connect(m_available, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_chosen, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    if (m_initial.trimmed().isEmpty()) {
        m_chosen->addItems(m_names);
        m_available->addItems(m_directives);
    } else {
        // Everything has to be on offer before BuildChosen runs, because it takes the chosen names
        // out of this list.
        m_available->addItems(m_names + m_directives);
        BuildChosen();
    }
    UpdateButtons();
}

QStringList CCipherListDialog::SplitList(const QString& list)
{
    QStringList names;
    // A run of separators counts as one, so "A, B::C" gives A, B and C. A separator at either end,
    // or a blank text, yields an empty piece, which is dropped. "@SECLEVEL=0" holds no separator
    // and stays whole.
    for (const QString& name : list.split(QRegularExpression(QStringLiteral("[,: ]+")))) {
        if (name.isEmpty())
            continue;
        names.append(name);
    }
    return names;
}

// Appends the names of the initial list in their written order, whether or not they are on offer.
// Nothing is cleared here, so the chosen list has to be empty beforehand.
void CCipherListDialog::BuildChosen()
{
    for (const QString& name : SplitList(m_initial)) {
        m_chosen->addItem(name);
        for (int i = 0; i < m_available->count(); ++i) {
            // Compares by prefix and stops at the first hit. The list is sorted, so when both are
            // present "AES128-SHA" is met before "AES128-SHA256".
            if (m_available->item(i)->text().startsWith(name)) {
                // takeItem hands the item over to the caller, so it has to be deleted here.
                delete m_available->takeItem(i);
                break;
            }
        }
    }
}

void CCipherListDialog::UpdateButtons()
{
    m_add->setEnabled(!m_available->selectedItems().isEmpty());
    // The current row can outlive the selection, so it counts only while something is selected; -1
    // switches off Remove and both move buttons.
    const int row = m_chosen->selectedItems().isEmpty() ? -1 : m_chosen->currentRow();
    m_remove->setEnabled(row >= 0);
    m_clear->setEnabled(m_chosen->count() > 0);
    // Moving needs at least two entries. With three, row 0 can only go down, row 1 both ways and
    // row 2 only up.
    if (row >= 0 && m_chosen->count() > 1) {
        m_up->setEnabled(row > 0);
        m_down->setEnabled(row < m_chosen->count() - 1);
    } else {
        m_up->setEnabled(false);
        m_down->setEnabled(false);
    }
    m_reset->setEnabled(m_chosen->count() > 0 || !m_initial.trimmed().isEmpty());
}

void CCipherListDialog::OnAdd()
{
    const int row = m_available->currentRow();
    if (row < 0)
        return;
    // The same item object changes lists, and its ownership goes with it. The chosen list is
    // unsorted, so it lands at the end.
    m_chosen->addItem(m_available->takeItem(row));
    if (m_available->count() > 0)
        m_available->setCurrentRow(std::min(row, m_available->count() - 1));
    UpdateButtons();
}

// The row must exist, as the item is used without a null check. Once taken, the item belongs to
// this method, which either passes it on or deletes it.
void CCipherListDialog::MoveToAvailable(int row)
{
    QListWidgetItem* item = m_chosen->takeItem(row);
    // Names nobody offers (typed into the profile file) are not offered back.
    if (m_names.contains(item->text()) || m_directives.contains(item->text()))
        m_available->addItem(item);
    else
        delete item;
}

void CCipherListDialog::OnRemove()
{
    const int row = m_chosen->currentRow();
    if (row < 0)
        return;
    MoveToAvailable(row);
    if (m_chosen->count() > 0)
        m_chosen->setCurrentRow(std::min(row, m_chosen->count() - 1));
    UpdateButtons();
}

void CCipherListDialog::OnMove(int step)
{
    const int row = m_chosen->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= m_chosen->count())
        return;
    // The item is taken out before the insertion, so the target counts rows of the shortened list.
    // Moving A down in A, B, C leaves B, C and inserts at 1, giving B, A, C.
    m_chosen->insertItem(to, m_chosen->takeItem(row));
    m_chosen->setCurrentRow(to);
    UpdateButtons();
}

void CCipherListDialog::OnClear()
{
    m_chosen->clear();
    // The offer is rebuilt from scratch rather than added to, or names already in it would appear
    // twice.
    m_available->clear();
    m_available->addItems(m_names + m_directives);
    m_available->setFocus();
    UpdateButtons();
}

void CCipherListDialog::OnReset()
{
    // Emptying the chosen list first puts the offered names back where BuildChosen looks for them,
    // and avoids duplicates.
    while (m_chosen->count() > 0)
        MoveToAvailable(0);
    BuildChosen();
    m_available->setFocus();
    UpdateButtons();
}

void CCipherListDialog::OnRemoveCbc()
{
    // Runs from the end because taking a row out shifts those after it, which a forward loop would
    // skip.
    for (int row = m_chosen->count() - 1; row >= 0; --row) {
        const QString name = m_chosen->item(row)->text();
        // OpenSSL names many CBC suites without the word: "ECDHE-RSA-AES128-SHA256" is caught by
        // the second test, while "ECDHE-RSA-AES128-GCM-SHA256" matches none and stays.
        if (name.contains(QLatin1String("-CBC")) || name.contains(QLatin1String("AES128-SHA"))
            || name.contains(QLatin1String("AES256-SHA")))
            MoveToAvailable(row);
    }
    UpdateButtons();
}

void CCipherListDialog::accept()
{
    QStringList chosen;
    for (int i = 0; i < m_chosen->count(); ++i)
        chosen.append(m_chosen->item(i)->text());
    // Cancel never gets here, so CipherList() then still returns the initial text exactly as it
    // was passed in, separators included.
    m_result = chosen.join(u':');
    QDialog::accept();
}
