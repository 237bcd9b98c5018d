#include "termora/shell/FramePlacement.h"

#include "platform/AppBase.h"

#include <QByteArray>
#include <QMainWindow>

bool FramePlacement::Restore(QMainWindow& frame, const QString& name)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app || name.isEmpty())
        return false;
    QByteArray geometry;
    if (!app->GetProfileBinaryEx(QString::fromLatin1(kSection), name, geometry)
        || geometry.isEmpty())
        return false;
    const bool visible = frame.isVisible();
    const bool restored = frame.restoreGeometry(geometry);
    if (!visible && frame.isVisible())
        frame.hide();
    return restored;
}

void FramePlacement::Save(const QMainWindow& frame, const QString& name)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app || name.isEmpty())
        return;
    app->WriteProfileBinaryEx(QString::fromLatin1(kSection), name, frame.saveGeometry());
}
