#include "orvaneftp/ui/COutputTabs.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/FtpStringIds.h"

#include <QSignalBlocker>

COutputTabs::COutputTabs(QWidget* parent) : QTabBar(parent)
{
    setShape(QTabBar::TriangularSouth);
    setUsesScrollButtons(true);
    setExpanding(false);
    setDrawBase(false);
    for (int index = 0; index < kTabs; ++index)
        addTab(DefaultText(index));
}

QString COutputTabs::DefaultText(int index)
{
    return LoadResourceString(ftptext::SessionWord) + QStringLiteral(" %1").arg(index + 1);
}

void COutputTabs::SetTabText(int index, const QString& text)
{
    if (index < 0 || index >= count() || tabText(index) == text)
        return;
    setTabText(index, text);
}

void COutputTabs::Select(int index, bool notify)
{
    if (index == currentIndex())
        return;
    if (notify) {
        setCurrentIndex(index);
        return;
    }
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}
