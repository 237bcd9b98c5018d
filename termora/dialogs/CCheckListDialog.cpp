/*
 * Builds all the boxes once in the constructor and, on each run, fills and shows as many as there
 * are items. Texts and ticks wait in members until StartDialog copies them to the controls; OK
 * copies the ticks back. OK and Back both end the dialog as accepted, so callers tell them apart
 * by the Back flag.
 */
#include "termora/dialogs/CCheckListDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

CCheckListDialog::CCheckListDialog(QWidget* parent) : QDialog(parent)
{
    SetControlId(this, Control::Dialog);
    m_prompt = QStringLiteral("Check all that apply:");
    m_promptLabel = new QLabel(this);
    SetControlId(m_promptLabel, Control::Prompt);
    m_promptLabel->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_promptLabel);
    for (int i = 0; i < kMaxItems; ++i) {
        m_boxes[i] = new QCheckBox(QStringLiteral("Option %1").arg(i + 1), this);
        SetControlId(m_boxes[i], Control::FirstBox + i);
        layout->addWidget(m_boxes[i]);
    }
    m_backButton = new QPushButton(QStringLiteral("<- Back"), this);
    SetControlId(m_backButton, Control::Back);
    // An auto-default button takes the Enter key while it has the focus; without this, Enter could
    // go back instead of confirming.
    m_backButton->setAutoDefault(false);
    QDialogButtonBox* okCancel = DialogButtons::OkCancel(*this);
    DialogButtons::Cancel(*okCancel)->setAutoDefault(false);
    connect(m_backButton, &QPushButton::clicked, this, &CCheckListDialog::OnBack);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backButton);
    buttons->addStretch(1);
    buttons->addWidget(okCancel);
    layout->addLayout(buttons);
    // The window shrinks to the boxes shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CCheckListDialog::AddItem(int index, const QString& text, bool ticked)
{
    // The list grows before the index is checked, so items added in the order 0, 1, 2 each find
    // their slot.
    m_items.append(QString());
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index] = text;
    if (index < kMaxItems)
        m_checks[index] = ticked;
}

bool CCheckListDialog::GetCheck(int index) const
{
    return index >= 0 && index < kMaxItems && m_checks[index];
}

bool CCheckListDialog::DoModal()
{
    StartDialog();
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

void CCheckListDialog::StartDialog()
{
    setWindowTitle(FormatString(u"Check List - %s", "Termora"));
    m_promptLabel->setText(m_prompt);
    // With 4 items, boxes 0 to 3 are filled and the other 11 are hidden and disabled.
    const int shown = int(std::min<qsizetype>(kMaxItems, m_items.size()));
    for (int i = 0; i < kMaxItems; ++i) {
        const bool used = i < shown;
        m_boxes[i]->setVisible(used);
        m_boxes[i]->setEnabled(used);
        if (used) {
            m_boxes[i]->setText(m_items[i]);
            m_boxes[i]->setChecked(m_checks[i]);
        }
    }
    m_backButton->setVisible(m_back);
    // The size must be settled before the position is clamped, since the limits below use width()
    // and height().
    adjustSize();
    if (m_position) {
        // Kept inside the work area of the screen nearest the position.
        QScreen* screen = QGuiApplication::screenAt(*m_position);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        QRect area = screen ? screen->availableGeometry() : QRect();
        QPoint at = *m_position;
        if (area.isValid()) {
            // The inner max keeps the upper limit from falling below the lower one, which
            // std::clamp requires. With an area from 0 to 1919 and a width of 300, x = 1800
            // becomes 1619.
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        }
        move(at);
    }
}

void CCheckListDialog::accept()
{
    for (int i = 0; i < kMaxItems; ++i)
        m_checks[i] = !m_boxes[i]->isHidden() && m_boxes[i]->isChecked();
    m_back = false;
    QDialog::accept();
}

void CCheckListDialog::reject()
{
    // A flag preset by SetBack(true) must not survive a cancel as if Back had been pressed.
    m_back = false;
    QDialog::reject();
}

void CCheckListDialog::OnBack()
{
    m_back = true;
    // Calls the base class directly, because the override would clear the flag just set. The boxes
    // are not read, so GetCheck still gives the ticks from before.
    QDialog::accept();
}
