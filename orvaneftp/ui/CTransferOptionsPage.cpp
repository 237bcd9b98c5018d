/*
 * Builds a page of check boxes from a table and ties each box to one option bit. Load ticks the
 * boxes from the session's flags, and Store gathers the ticked ones and hands them back with the
 * mask. m_checks and m_boxes share one order, so an index finds both a box and its bit.
 */
#include "orvaneftp/ui/CTransferOptionsPage.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

CTransferOptionsPage::CTransferOptionsPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                                           const QList<Box>& boxes, uint32_t mask, int helpId,
                                           QWidget* parent)
    : CSessionPropertyPage(app, session, parent), m_boxes(boxes), m_mask(mask)
{
    auto* layout = new QVBoxLayout(this);
    for (const Box& box : boxes) {
        auto* check = new QCheckBox(QString::fromLatin1(box.text), this);
        check->setObjectName(QString::number(box.id));
        // Focus events go to the box and not to the page, so the page has to watch each box to
        // change the help text.
        check->installEventFilter(this);
        layout->addWidget(check);
        m_checks << check;
    }
    m_help = new QLabel(this);
    m_help->setObjectName(QString::number(helpId));
    m_help->setWordWrap(true);
    m_help->setMinimumHeight(60);
    m_help->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(m_help);
    layout->addStretch(1);
    WatchEdits();
}

bool CTransferOptionsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The cast pointer is only compared, so a watched object that is none of the boxes gives
        // -1.
        const int index = int(m_checks.indexOf(static_cast<QCheckBox*>(watched)));
        if (index >= 0)
            m_help->setText(platform::StringTable::lookup(uint16_t(m_boxes[index].helpString))
                                .value_or(QString()));
    }
    return CSessionPropertyPage::eventFilter(watched, event);
}

void CTransferOptionsPage::Load()
{
    for (int index = 0; index < m_checks.size(); ++index)
        m_checks[index]->setChecked((m_session->Profile().optionFlags & m_boxes[index].bit) != 0);
}

void CTransferOptionsPage::Store()
{
    // Starting from zero leaves the bit of an unticked box clear.
    uint32_t bits = 0;
    for (int index = 0; index < m_checks.size(); ++index) {
        if (m_checks[index]->isChecked())
            bits |= m_boxes[index].bit;
    }
    m_session->SetOptionFlags(m_mask, bits);
}
