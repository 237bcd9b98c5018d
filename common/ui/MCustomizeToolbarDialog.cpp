/*
 * Edits a live toolbar through two lists: changes go straight to the toolbar object, and the lists
 * are then rebuilt from it. The handlers turn selected rows into button indexes, call the toolbar,
 * and pass Fill the row to select next. DoModal must bracket the run with BeginAdjust and
 * EndAdjust, and it fills the lists again after BeginAdjust because the constructor filled them
 * earlier.
 */
#include "common/ui/MCustomizeToolbarDialog.h"

#include "common/ui/MCCustToolBar.h"
#include "platform/ModalDialog.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

MCustomizeToolbarDialog::MCustomizeToolbarDialog(MCCustToolBar& toolbar, QWidget* parent)
    : QDialog(parent), m_toolbar(toolbar)
{
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    m_available = new QListWidget(this);
    m_available->setObjectName(QLatin1String(Control::Available));
    // QDialog makes its push buttons auto-default, so Enter in a list would click one of them.
    // Turning that off keeps Enter from changing the bar or closing the dialog.
    const auto button = [this](const char* name, const char* text) {
        auto* made = new QPushButton(QString::fromUtf8(text), this);
        made->setObjectName(QString::fromLatin1(name));
        made->setAutoDefault(false);
        return made;
    };
    QPushButton* add = button(Control::Add, "&Add ->");
    QPushButton* remove = button(Control::Remove, "<- &Remove");
    // The toolbar's list between the two columns of buttons, as it is drawn and Tab takes it.
    m_current = new QListWidget(this);
    m_current->setObjectName(QLatin1String(Control::Current));
    QPushButton* close = button(Control::Close, "&Close");
    m_reset = button(Control::Reset, "R&eset");
    QPushButton* help = button(Control::Help, "&Help");
    QPushButton* up = button(Control::Up, "Move &Up");
    QPushButton* down = button(Control::Down, "Move &Down");
    // The filter sees the mouse release before the button does, so the modifiers are stored by the
    // time clicked runs the Reset handler.
    m_reset->installEventFilter(this);

    connect(add, &QPushButton::clicked, this, &MCustomizeToolbarDialog::OnAdd);
    connect(remove, &QPushButton::clicked, this, &MCustomizeToolbarDialog::OnRemove);
    connect(up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { m_toolbar.ShowHelp(); });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        // A click tells its modifiers; the keyboard's are asked for otherwise.
        const Qt::KeyboardModifiers modifiers =
            m_resetModifiers | QGuiApplication::keyboardModifiers();
        // Cleared so that Ctrl held during one click does not carry over to a later Reset from the
        // keyboard.
        m_resetModifiers = {};
        OnReset((modifiers & Qt::ControlModifier) != 0);
    });
    // The slots take no item: a double click has already made its row current, and that row is
    // what they read.
    connect(m_available, &QListWidget::itemDoubleClicked, this, &MCustomizeToolbarDialog::OnAdd);
    connect(m_current, &QListWidget::itemDoubleClicked, this, &MCustomizeToolbarDialog::OnRemove);

    auto* left = new QVBoxLayout;
    auto* availableLabel = new QLabel(QStringLiteral("A&vailable toolbar buttons:"), this);
    availableLabel->setBuddy(m_available);
    left->addWidget(availableLabel);
    left->addWidget(m_available);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    auto* currentLabel = new QLabel(QStringLiteral("&Toolbar buttons:"), this);
    currentLabel->setBuddy(m_current);
    right->addWidget(currentLabel);
    right->addWidget(m_current);
    auto* side = new QVBoxLayout;
    for (QPushButton* each : {close, m_reset, help})
        side->addWidget(each);
    side->addStretch(1);
    side->addWidget(up);
    side->addWidget(down);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(middle);
    all->addLayout(right, 1);
    all->addLayout(side);
    Fill(0);
}

MCustomizeToolbarDialog::~MCustomizeToolbarDialog() = default;

int MCustomizeToolbarDialog::DoModal()
{
    m_toolbar.BeginAdjust();
    Fill(0);
    const int result = platform::runModalDialog(*this);
    m_toolbar.EndAdjust();
    return result;
}

QString MCustomizeToolbarDialog::Text(const ToolbarButton& button) const
{
    if (button.IsSeparator())
        return QStringLiteral("Separator");
    // A button whose text is empty or all blanks is listed by its command number, so command 120
    // shows as "120" instead of an empty row.
    const QString text = m_toolbar.ButtonInfoText(button.command);
    return text.trimmed().isEmpty() ? QString::number(button.command) : text;
}

// Rebuilds m_offered and the first list in the same order, so a row there is also an index into
// m_offered, as OnAdd needs.
void MCustomizeToolbarDialog::Fill(int currentRow)
{
    m_offered.clear();
    m_offered.push_back(ToolbarButton::ForCommand(0));
    const std::vector<ToolbarButton> onBar = m_toolbar.SnapshotButtons();
    for (const ToolbarButton& loaded : m_toolbar.LoadedButtons()) {
        // The separator is already the first offer, so separators among the loaded buttons are
        // skipped.
        if (loaded.IsSeparator())
            continue;
        const bool shown = std::any_of(onBar.begin(), onBar.end(), [&](const ToolbarButton& b) {
            return b.command == loaded.command;
        });
        if (!shown)
            m_offered.push_back(loaded);
    }
    m_available->clear();
    for (const ToolbarButton& offered : m_offered)
        m_available->addItem(Text(offered));
    m_available->setCurrentRow(0);
    m_current->clear();
    for (const ToolbarButton& button : onBar)
        m_current->addItem(Text(button));
    // The last row stands for the end of the bar: Add there appends.
    m_current->addItem(QString());
    // Three buttons give four rows, so a request for row 5 selects row 3. The end row keeps the
    // count at 1 or more, so the upper bound cannot fall below 0.
    m_current->setCurrentRow(std::clamp(currentRow, 0, m_current->count() - 1));
}

void MCustomizeToolbarDialog::OnAdd()
{
    const int from = m_available->currentRow();
    // The end row's index equals the number of buttons, which makes it the append position. With
    // no row selected, -1 becomes 0.
    const int at = std::max(0, m_current->currentRow());
    if (from < 0 || std::size_t(from) >= m_offered.size())
        return;
    ToolbarButton added = m_offered[std::size_t(from)];
    // Only the local copy loses the wrap bit; the entry in m_offered keeps its state.
    added.state &= std::uint8_t(~ToolbarButton::kStateWrap);
    // Selecting the row after the new button keeps repeated Adds in order: one added at 2 is
    // followed by the next at 3.
    if (m_toolbar.InsertButton(at, added))
        Fill(at + 1);
}

void MCustomizeToolbarDialog::OnRemove()
{
    const int row = m_current->currentRow();
    // The ButtonCount check rules out the end row, which has no button behind it. Selecting the
    // same row again lands on the button that followed the deleted one.
    if (row >= 0 && row < m_toolbar.ButtonCount() && m_toolbar.DeleteButton(row))
        Fill(row);
}

void MCustomizeToolbarDialog::OnMove(int by)
{
    const int row = m_current->currentRow();
    // The selection follows the button to its new row, so repeated clicks carry the same button
    // further.
    if (m_toolbar.MoveButton(row, row + by))
        Fill(row + by);
}

void MCustomizeToolbarDialog::OnReset(bool loaded)
{
    m_toolbar.ResetAdjust(loaded);
    Fill(0);
}

bool MCustomizeToolbarDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_reset && event->type() == QEvent::MouseButtonRelease)
        m_resetModifiers = static_cast<QMouseEvent*>(event)->modifiers();
    // The event is passed on, so the button still gets the release and emits clicked.
    return QDialog::eventFilter(watched, event);
}
