/*
 * The button list m_buttons is the layout, and Relayout rebuilds the widgets from it, filling
 * m_cells with one cell per button at the same index. The user's edits change the list, run
 * Relayout, then OnButtonsEdited, then OnToolBarChange, which saves the state once RestoreState
 * has been told to remember a section. LoadBitmapButtons fills m_loaded, which resets and picture
 * lookups draw on, so it comes before them. BeginAdjust keeps the second layout that a reset can
 * return to.
 */
#include "common/ui/MCCustToolBar.h"

#include "common/ui/MCustomizeToolbarDialog.h"
#include "common/ToolbarLayoutBlock.h"
#include "platform/AppBase.h"
#include "platform/StringTable.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace {

// The area holding the rows: as large as the rows ask, but a docked bar may be narrower (the
// frame is not held wider by it); the rows keep their size and are cut at the bar's end.
class ToolbarArea : public QWidget
{
public:
    // The rows widget is in no layout of the area: Relayout sets its size, and the area merely
    // clips it.
    explicit ToolbarArea(QWidget* parent) : QWidget(parent), rows(new QWidget(this)) {}
    QSize sizeHint() const override { return rows->sizeHint(); }
    QSize minimumSizeHint() const override
    {
        // Rows of 300 by 21 give a minimum of 24 by 21: the width may shrink, the height may not.
        const QSize full = rows->sizeHint();
        return QSize(std::min(full.width(), 24), full.height());
    }
    QWidget* rows;
};

} // namespace

MCCustToolBar::MCCustToolBar(QWidget* parent) : QToolBar(parent)
{
    auto* area = new ToolbarArea(this);
    m_area = area;
    m_content = area->rows;
    auto* rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    addWidget(m_area);
    setIconSize(QSize(16, 15));
    // Orientation decides the row breaks and the direction of separator lines, so a turned bar
    // needs new cells.
    connect(this, &QToolBar::orientationChanged, this, [this] { Relayout(); });
}

MCCustToolBar::~MCCustToolBar() = default;

bool MCCustToolBar::LoadBitmapButtons(const std::vector<std::int32_t>& commandIds,
                                      const QList<QIcon>& images)
{
    if (commandIds.empty())
        return false;
    // Set before SetButtonArray, whose Relayout already draws from these images.
    m_images = images;
    std::vector<ToolbarButton> buttons;
    std::int32_t image = 0;
    for (std::int32_t id : commandIds) {
        buttons.push_back(ToolbarButton::ForCommand(id, image));
        // A separator uses up no picture: for the ids 10, 0, 11 the commands get images 0 and 1.
        if (id != 0)
            ++image;
    }
    SetButtonArray(buttons);
    if (!OnButtonsLoaded())
        return false;
    // Taken after the hook, so buttons the hook changes belong to the loaded layout. When the hook
    // fails, the earlier loaded layout stays.
    m_loaded = m_buttons;
    return true;
}

void MCCustToolBar::Customize()
{
    MCustomizeToolbarDialog dialog(*this, this);
    dialog.DoModal();
}

// Separators count as buttons here. Ten buttons in three rows give 3 per row; with larger it is 4,
// making rows of 4, 4 and 2, and without it the rows are 3, 3, 3 and 1.
void MCCustToolBar::SetRows(int rows, bool larger)
{
    std::vector<ToolbarButton> buttons = m_buttons;
    const int count = int(buttons.size());
    rows = std::max(1, rows);
    int perRow = count / rows;
    if (perRow * rows < count)
        perRow += larger ? 1 : 0;
    // More rows than buttons can give 0 per row, which would divide by zero in the loop below.
    perRow = std::max(1, perRow);
    for (int i = 0; i < count; ++i) {
        ToolbarButton& button = buttons[std::size_t(i)];
        button.state &= std::uint8_t(~ToolbarButton::kStateWrap);
        // The last button gets no wrap, as that would open an empty row after it.
        if ((i + 1) % perRow == 0 && i + 1 < count)
            button.state |= ToolbarButton::kStateWrap;
    }
    SetButtonArray(std::move(buttons));
    OnToolBarChange();
}

QString MCCustToolBar::StateValueName(std::uint16_t controlId)
{
    // The id is padded to four hex digits, so 31 gives "ToolBar State(0x001F)". Saving and
    // restoring must build the same name.
    return QString::asprintf("ToolBar State(0x%04X)", unsigned(controlId));
}

bool MCCustToolBar::SaveState(const QString& section, std::int32_t version)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return false;
    return app->WriteProfileBinaryEx(section, StateValueName(m_controlId),
                                     ToolbarLayoutBlock::EncodeState(version, m_buttons))
           != 0;
}

bool MCCustToolBar::RestoreState(const QString& section, std::int32_t version, int controlId,
                                 bool remember)
{
    // Remembered before anything is read, so later changes are saved even when no usable value is
    // stored yet.
    if (remember) {
        m_profileSection = section;
        m_stateVersion = version;
    }
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return false;
    QByteArray state;
    // Another id reads the layout kept for that control; saving still goes under this bar's own
    // id.
    const std::uint16_t id = controlId == -1 ? m_controlId : std::uint16_t(controlId);
    if (!app->GetProfileBinaryEx(section, StateValueName(id), state))
        return false;
    const auto split = ToolbarLayoutBlock::SplitState(state);
    if (!split || (version >= 1 && split->first != version))
        return false;
    return ApplyButtonState(split->second);
}

void MCCustToolBar::AddChildControl(int commandId, QWidget* child)
{
    child->setParent(m_content);
    // Hidden until Relayout finds a button with its command; without one the child stays hidden.
    child->hide();
    m_children.insert(commandId, child);
    Relayout();
}

QWidget* MCCustToolBar::FindChildControl(int commandId) const
{
    return m_children.value(commandId).data();
}

void MCCustToolBar::RepositionChildControls()
{
    Relayout();
}

// Replaces the list and redraws, but does not run the change handling or save; callers that need
// these call OnToolBarChange afterwards.
void MCCustToolBar::SetButtonArray(std::vector<ToolbarButton> buttons)
{
    m_buttons = std::move(buttons);
    Relayout();
}

int MCCustToolBar::ButtonIndexAt(const QPoint& point) const
{
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        QWidget* cell = m_cells[i];
        // Visibility is asked relative to the bar, so this also works while the bar itself is
        // hidden. Cells lie inside nested widgets, hence the mapping to bar coordinates.
        if (cell && cell->isVisibleTo(this)
            && QRect(cell->mapTo(this, QPoint(0, 0)), cell->size()).contains(point))
            return int(i);
    }
    return -1;
}

QToolButton* MCCustToolBar::ButtonWidget(int index) const
{
    if (index < 0 || std::size_t(index) >= m_cells.size())
        return nullptr;
    // Null for a separator line and for a child control that is no tool button, so callers looping
    // over the buttons must test the result.
    return qobject_cast<QToolButton*>(m_cells[std::size_t(index)]);
}

QByteArray MCCustToolBar::GetButtons() const
{
    return ToolbarLayoutBlock::Encode(m_buttons);
}

bool MCCustToolBar::ApplyButtonState(const QByteArray& block)
{
    auto buttons = ToolbarLayoutBlock::Decode(block);
    if (!buttons)
        return false;
    SetButtonArray(std::move(*buttons));
    OnToolBarChange();
    return true;
}

bool MCCustToolBar::Serialize(QDataStream& archive, bool storing)
{
    // The byte order stays set on the caller's stream after this returns.
    archive.setByteOrder(QDataStream::LittleEndian);
    if (storing) {
        const QByteArray block = GetButtons();
        // The length field has 16 bits, so a larger block is refused before anything is written.
        if (block.size() > 0xFFFF)
            return false;
        archive << quint16(block.size());
        return archive.writeRawData(block.constData(), int(block.size())) == block.size();
    }
    quint16 length = 0;
    archive >> length;
    if (archive.status() != QDataStream::Ok)
        return false;
    QByteArray block(length, '\0');
    if (archive.readRawData(block.data(), length) != length)
        return false;
    // The block has been read by now, so even when it is refused the stream stands behind it.
    if (!ApplyButtonState(block))
        return false;
    OnToolBarChange();
    return true;
}

QString MCCustToolBar::ButtonInfoText(int commandId) const
{
    // A text set for the command wins even when it is empty.
    if (auto set = m_texts.constFind(commandId); set != m_texts.constEnd())
        return *set;
    // String ids have 16 bits: unchecked, 65537 would be cast to 1 and find another command's
    // text.
    if (commandId <= 0 || commandId > 0xFFFF)
        return QString();
    const auto text = platform::StringTable::lookup(std::uint16_t(commandId));
    if (!text)
        return QString();
    // "Open a file\nOpen\nOpen file" gives "Open file"; with an empty third part it gives "Open",
    // and a prompt alone gives nothing.
    const QStringList parts = text->split(u'\n');
    if (parts.size() > 2 && !parts[2].isEmpty())
        return parts[2];
    return parts.size() > 1 ? parts[1] : QString();
}

// Prefers the second part of the string-table text, so a text from SetButtonText shows in the tip
// only when the table offers none.
QString MCCustToolBar::ButtonToolTip(int commandId) const
{
    if (commandId > 0 && commandId <= 0xFFFF) {
        if (const auto text = platform::StringTable::lookup(std::uint16_t(commandId))) {
            const QStringList parts = text->split(u'\n');
            if (parts.size() > 1 && !parts[1].isEmpty())
                return parts[1];
        }
    }
    return ButtonInfoText(commandId);
}

void MCCustToolBar::SetButtonText(int commandId, const QString& text)
{
    // Kept for later relayouts; the buttons already shown are changed in place below.
    m_texts.insert(commandId, text);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (QToolButton* tool = ButtonWidget(int(i)); tool && m_buttons[i].command == commandId)
            tool->setText(text.isEmpty() ? QStringLiteral(" ") : text);
    }
}

void MCCustToolBar::SetCommandEnabled(int commandId, bool enabled)
{
    // Nothing to do when the state is already so, which keeps repeated update calls cheap.
    if (enabled == !m_disabled.contains(commandId))
        return;
    if (enabled)
        m_disabled.remove(commandId);
    else
        m_disabled.insert(commandId);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // A button is usable only when its own state bit and its command both allow it. The
        // disabled set is separate from the button states, so greying a command does not enter the
        // saved layout.
        if (QToolButton* tool = ButtonWidget(int(i)); tool && m_buttons[i].command == commandId)
            tool->setEnabled(enabled && (m_buttons[i].state & ToolbarButton::kStateEnabled));
    }
}

void MCCustToolBar::SetShowLabels(bool labels)
{
    m_labels = labels;
    Relayout();
}

void MCCustToolBar::SetShowImages(bool images)
{
    m_showImages = images;
    Relayout();
}

void MCCustToolBar::SetButtonSize(const QSize& size)
{
    m_buttonSize = size;
    Relayout();
}

void MCCustToolBar::BeginAdjust()
{
    m_snapshot = m_buttons;
    m_adjusting = true;
}

void MCCustToolBar::EndAdjust()
{
    m_snapshot.clear();
    m_adjusting = false;
}

bool MCCustToolBar::InsertButton(int index, const ToolbarButton& button)
{
    // An index beyond the end appends and a negative one inserts in front; the hook sees the
    // corrected index.
    index = std::clamp(index, 0, int(m_buttons.size()));
    if (!OnQueryInsert(index))
        return false;
    m_buttons.insert(m_buttons.begin() + index, button);
    // The cells match the list again before OnButtonsEdited runs, and what that hook changes is
    // still covered by the change handling and its saving.
    Relayout();
    OnButtonsEdited();
    OnToolBarChange();
    return true;
}

bool MCCustToolBar::DeleteButton(int index)
{
    if (index < 0 || index >= int(m_buttons.size()) || !OnQueryDelete(index))
        return false;
    m_buttons.erase(m_buttons.begin() + index);
    Relayout();
    OnButtonsEdited();
    OnToolBarChange();
    return true;
}

// The target is the index in the finished list: moving 0 to 2 in A B C D gives B C A D. The insert
// and delete queries are not asked, and a wrap bit travels with its button.
bool MCCustToolBar::MoveButton(int from, int to)
{
    const int count = int(m_buttons.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    const ToolbarButton moved = m_buttons[std::size_t(from)];
    m_buttons.erase(m_buttons.begin() + from);
    m_buttons.insert(m_buttons.begin() + to, moved);
    Relayout();
    OnButtonsEdited();
    OnToolBarChange();
    return true;
}

void MCCustToolBar::ResetAdjust(bool loaded)
{
    // Outside customising there is no snapshot, so the reset then goes to the loaded layout
    // whatever was asked.
    SetButtonArray(loaded || !m_adjusting ? m_loaded : m_snapshot);
    OnButtonsEdited();
    OnToolBarChange();
}

bool MCCustToolBar::OnQueryInsert(int /*index*/)
{
    return true;
}

bool MCCustToolBar::OnQueryDelete(int /*index*/)
{
    return true;
}

// The relayout comes first because adjustSize needs the new size hint. Overrides should call this
// version, as the saving happens here.
void MCCustToolBar::OnToolBarChange()
{
    RepositionChildControls();
    adjustSize();
    if (isFloating())
        KeepFloatingFrameOnScreen();
    if (parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->invalidate();
    if (!m_profileSection.isEmpty())
        SaveState(m_profileSection, m_stateVersion);
}

void MCCustToolBar::ShowHelp()
{
    if (m_help)
        m_help(kHelpTopic);
}

void MCCustToolBar::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted so that the event does not travel on to the main window, which would offer its own
    // menu of toolbars.
    event->accept();
    OnRightClick(event->pos());
}

bool MCCustToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // A greyed button gets no context menu event: its right-button press opens the dialog.
    auto* tool = qobject_cast<QToolButton*>(watched);
    if (tool && !tool->isEnabled() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        event->accept();
        OnRightClick(tool->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

void MCCustToolBar::OnRightClick(const QPoint& /*point*/)
{
    Customize();
}

void MCCustToolBar::moveEvent(QMoveEvent* event)
{
    QToolBar::moveEvent(event);
    if (isFloating())
        KeepFloatingFrameOnScreen();
}

// Tests the top left corner only, so the bar may still hang over the right or bottom edge. On a
// screen 1920 wide starting at 0, an x of 2000 goes to 0, the left edge, while a fitting y is
// kept.
void MCCustToolBar::KeepFloatingFrameOnScreen()
{
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (shown == nullptr)
        return;
    const QRect area = shown->geometry();
    QPoint at = pos();
    const auto inside = [](int value, int low, int extent) {
        return value >= low && value <= low + extent;
    };
    if (inside(at.x(), area.left(), area.width()) && inside(at.y(), area.top(), area.height()))
        return;
    if (!inside(at.x(), area.left(), area.width()))
        at.setX(area.left());
    if (!inside(at.y(), area.top(), area.height()))
        at.setY(area.top());
    // This brings another moveEvent, which finds the corner inside and stops.
    move(at);
}

void MCCustToolBar::TakeLoadedPictures(std::vector<ToolbarButton>& buttons) const
{
    for (ToolbarButton& button : buttons) {
        button.image = -1;
        // The search does not stop at a match, so of several loaded buttons with one command the
        // last counts. A command not found keeps its string index.
        for (const ToolbarButton& offered : m_loaded) {
            if (offered.command == button.command) {
                button.image = offered.image;
                button.stringIndex = offered.stringIndex;
            }
        }
    }
}

QIcon MCCustToolBar::ButtonIcon(const ToolbarButton& button) const
{
    // An index of -1 or beyond the list gives a null icon, and Relayout then shows the button as
    // text.
    if (button.image >= 0 && button.image < m_images.size())
        return m_images[button.image];
    return QIcon();
}

// Rebuilds all cells from m_buttons, so pointers from ButtonWidget must not be kept across a call.
// The constructor gave m_content the vertical layout that the cast relies on.
void MCCustToolBar::Relayout()
{
    auto* rows = static_cast<QVBoxLayout*>(m_content->layout());
    // Old cells go; child controls stay with the bar and are placed again below. A tool button
    // may be the one whose click led here, so it is deleted later.
    for (QWidget* cell : m_cells) {
        if (cell == nullptr)
            continue;
        bool child = false;
        for (const auto& held : std::as_const(m_children))
            child = child || held.data() == cell;
        if (!child) {
            cell->hide();
            cell->deleteLater();
        }
    }
    m_cells.clear();
    // Deleting a row's layout leaves its widgets alone; they belong to m_content.
    while (QLayoutItem* item = rows->takeAt(0))
        delete item;

    const bool vertical = orientation() == Qt::Vertical;
    QHBoxLayout* row = nullptr;
    const auto newRow = [&] {
        row = new QHBoxLayout;
        row->setSpacing(1);
        rows->addLayout(row);
    };
    newRow();
    QList<QWidget*> placedChildren;
    for (const ToolbarButton& button : m_buttons) {
        QWidget* cell = nullptr;
        if (button.IsSeparator()) {
            auto* line = new QFrame(m_content);
            line->setFrameShape(vertical ? QFrame::HLine : QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            // A separator that ends a row is the gap between the rows.
            line->setVisible(!button.EndsRow() || vertical);
            cell = line;
        } else if (QWidget* child = FindChildControl(button.command)) {
            cell = child;
            placedChildren.append(child);
            child->show();
        } else {
            auto* tool = new QToolButton(m_content);
            const QString text = ButtonInfoText(button.command);
            const QIcon icon = m_showImages ? ButtonIcon(button) : QIcon();
            tool->setText(text.isEmpty() ? QStringLiteral(" ") : text);
            tool->setIcon(icon);
            tool->setIconSize(iconSize());
            tool->setToolTip(ButtonToolTip(button.command));
            tool->setProperty(kCommandProperty, button.command);
            tool->setAutoRaise(true);
            tool->setEnabled((button.state & ToolbarButton::kStateEnabled) != 0
                             && !m_disabled.contains(button.command));
            if (icon.isNull())
                tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
            else
                tool->setToolButtonStyle(m_labels ? Qt::ToolButtonTextUnderIcon
                                                  : Qt::ToolButtonIconOnly);
            if (m_buttonSize.isValid())
                tool->setMinimumSize(m_buttonSize);
            // Shown now: a cell the layout would show later counts for nothing in the sizes
            // taken below.
            tool->setVisible(true);
            tool->installEventFilter(this);
            // Copied for the handler, since the button list may have been replaced by the time of
            // the click.
            const int command = button.command;
            connect(tool, &QToolButton::clicked, this, [this, command] {
                emit commandTriggered(command);
            });
            cell = tool;
        }
        // Every kind of button adds exactly one cell, which keeps the indexes of m_cells and
        // m_buttons equal.
        m_cells.push_back(cell);
        row->addWidget(cell);
        // A vertical bar puts each button in a row of its own, whatever its wrap bit says.
        if (vertical || button.EndsRow())
            newRow();
    }
    // A child whose button was removed is only hidden, so it can return when the button is
    // inserted again.
    for (auto held = m_children.cbegin(); held != m_children.cend(); ++held) {
        if (held.value() && !placedChildren.contains(held.value().data()))
            held.value()->hide();
    }
    // The stretch takes up spare width at the end of shorter rows, keeping their cells packed at
    // the start.
    for (int i = 0; i < rows->count(); ++i) {
        if (auto* line = qobject_cast<QHBoxLayout*>(rows->itemAt(i)->layout()))
            line->addStretch(1);
    }
    // The first pass makes the size hint count the new cells, adjustSize gives the content that
    // size, and the second pass places the cells within it.
    rows->activate();
    m_content->adjustSize();
    rows->activate();
    // The area's size hint follows the rows, so the toolbar's layout has to be told to ask for it
    // again.
    m_area->updateGeometry();
}
