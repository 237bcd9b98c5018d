/*
 * Reads, writes and removes a main window's geometry text in the application's settings, one entry
 * per name, all in the same section. Each call needs a live AppBase and a non-empty name; without
 * them Restore returns false and the other two do nothing.
 */
#include "termora/shell/FramePlacement.h"

#include "common/ui/CPersistentFrame.h"
#include "platform/AppBase.h"

#include <QMainWindow>

bool FramePlacement::Restore(QMainWindow& frame, const QString& name)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app || name.isEmpty())
        return false;
    CPersistentFrame::Placement placement;
    if (!CPersistentFrame::ReadWindowPlacement(*app, QString::fromLatin1(kSection), placement,
                                               name))
        return false;
    // Reached only after a successful read, so a name with nothing saved leaves the frame's
    // geometry as it was.
    CPersistentFrame::ApplyPlacement(frame, placement);
    return true;
}

void FramePlacement::Save(const QMainWindow& frame, const QString& name,
                          const CPersistentFrame::Placement* kept)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app || name.isEmpty())
        return;
    if (kept)
        CPersistentFrame::SavePlacement(*app, QString::fromLatin1(kSection), *kept, name);
    else
        CPersistentFrame::SaveWindowPlacement(*app, QString::fromLatin1(kSection), frame, name);
}

void FramePlacement::Forget(const QString& name)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app || name.isEmpty())
        return;
    // A null text removes the entry.
    app->WriteProfileStringEx(QString::fromLatin1(kSection), name, QString());
}
