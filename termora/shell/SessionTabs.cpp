#include "termora/shell/SessionTabs.h"

#include <QPalette>
#include <QTabBar>
#include <QVBoxLayout>

SessionTabs::SessionTabs(bool tabsAbove, QWidget* parent)
    : QWidget(parent), m_bar(new QTabBar(this)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("SessionTabs"));
    m_bar->setObjectName(QStringLiteral("SessionTabBar"));
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setShape(tabsAbove ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    m_bar->setExpanding(false);
    m_bar->hide();
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The display area keeps two pixels between the view and the tabs.
    m_layout->setSpacing(2);
    m_layout->addWidget(m_bar);
    QObject::connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        if (m_reporting && index >= 0 && onSelected)
            onSelected(index);
    });
}

void SessionTabs::SetView(QWidget* view)
{
    if (m_view) {
        m_layout->removeWidget(m_view);
        m_view->setParent(nullptr);
    }
    m_view = view;
    if (!m_view)
        return;
    m_view->setParent(this);
    if (m_bar->shape() == QTabBar::RoundedNorth)
        m_layout->addWidget(m_view, 1);
    else
        m_layout->insertWidget(0, m_view, 1);
    m_view->show();
}

void SessionTabs::Rebuild(const std::vector<Tab>& tabs)
{
    m_reporting = false;
    while (m_bar->count() > 0)
        m_bar->removeTab(m_bar->count() - 1);
    m_highlighted.clear();
    if (tabs.size() >= 2) {
        for (const Tab& tab : tabs) {
            const int index = m_bar->addTab(tab.title);
            m_bar->setTabToolTip(index, tab.tip);
            m_bar->setTabData(index, tab.toolId);
        }
        m_highlighted.assign(tabs.size(), false);
        m_bar->show();
    } else {
        m_bar->hide();
    }
    m_reporting = true;
}

void SessionTabs::Select(int index)
{
    if (index < 0 || index >= m_bar->count())
        return;
    m_reporting = false;
    m_bar->setCurrentIndex(index);
    m_reporting = true;
}

void SessionTabs::SetHighlight(int index, bool on)
{
    if (index < 0 || index >= m_bar->count())
        return;
    m_highlighted[std::size_t(index)] = on;
    m_bar->setTabTextColor(index, on ? palette().color(QPalette::Highlight) : QColor());
}

bool SessionTabs::IsHighlighted(int index) const
{
    return index >= 0 && std::size_t(index) < m_highlighted.size()
        && m_highlighted[std::size_t(index)];
}

int SessionTabs::Count() const
{
    return m_bar->count();
}

int SessionTabs::CurrentIndex() const
{
    return m_bar->currentIndex();
}

QString SessionTabs::TabText(int index) const
{
    return m_bar->tabText(index);
}

QString SessionTabs::TabTip(int index) const
{
    return m_bar->tabToolTip(index);
}
