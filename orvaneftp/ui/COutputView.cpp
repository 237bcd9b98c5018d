/*
 * Ties the document to the logs and tabs, with one slot number indexing list, stack page and tab
 * alike. A tab the user picks goes to the document as SetActiveSession; the log itself is switched
 * in ShowSlot, when the document's show hint arrives through OnUpdate. ShowSlot moves the tab
 * silently, so the change does not run back to the document.
 */
#include "orvaneftp/ui/COutputView.h"

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/ui/COutputList.h"
#include "orvaneftp/ui/COutputTabs.h"

#include <QAction>
#include <QKeySequence>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

COutputView::COutputView(CFtpDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("COutputView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    for (int slot = 0; slot < kSlots; ++slot) {
        m_lists[size_t(slot)] = new COutputList(m_stack);
        m_lists[size_t(slot)]->setObjectName(QString::number(1001 + slot));
        // Pages are added in slot order, which is what lets ShowSlot use the slot as the stack's
        // index.
        m_stack->addWidget(m_lists[size_t(slot)]);
    }
    m_tabs = new COutputTabs(this);
    m_tabs->setObjectName(QStringLiteral("1000"));
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_tabs);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // The index is -1 when no tab is current; the second test keeps the active session from
        // being set again.
        if (index >= 0 && index != m_doc.ActiveSlot())
            m_doc.SetActiveSession(index);
    });
    // Copy while the log has the focus copies its selected lines.
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works while the view or a child has the focus, so other panes can have their
    // own Copy.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, [this] { List(m_shown).CopySelection(); });
    addAction(copy);
}

void COutputView::AddLine(int slot, int kind, const QString& text)
{
    // List indexes the array unchecked, so the range is tested before it.
    if (slot >= 0 && slot < kSlots)
        List(slot).AddLine(kind, text);
}

void COutputView::ScrollToEnd(int slot)
{
    if (slot >= 0 && slot < kSlots)
        List(slot).ScrollToEnd();
}

QString COutputView::TabText(int slot)
{
    // A session keeps its name on its tab while its slot is in use, connected or not: the
    // connection's state is the title's to tell.
    const QString text = m_doc.GetSessionTabText(slot);
    return text.isEmpty() ? COutputTabs::DefaultText(slot) : text;
}

void COutputView::OnUpdate(FtpViewHint hint, int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    switch (hint) {
    case kHintClearLog:
        List(slot).clear();
        return;
    case kHintShowSlot:
        ShowSlot(slot);
        return;
    case kHintRemote:
        m_tabs->SetTabText(slot, TabText(slot));
        return;
    default:
        return;
    }
}

void COutputView::ShowSlot(int slot)
{
    m_tabs->SetTabText(slot, TabText(slot));
    m_tabs->Select(slot, false);
    m_shown = slot;
    // Each log has its own horizontal bar; a log brought forward starts at the beginning of its
    // lines.
    List(slot).horizontalScrollBar()->setValue(0);
    m_stack->setCurrentIndex(slot);
}
