#pragma once
// Window placements kept in the settings section "Window size", one entry per name (a session
// profile's name), in the shared frame's placement text (left top right bottom iconic maximised).

#include "common/ui/CPersistentFrame.h"

#include <QString>

class QMainWindow;

class FramePlacement
{
public:
    static constexpr const char* kSection = "Window size";

    // Applies the placement saved under the name, leaving the window's visibility as it is; false
    // when none is saved.
    static bool Restore(QMainWindow& frame, const QString& name);
    // The frame's placement now, or the one given (kept while the frame is full screen).
    static void Save(const QMainWindow& frame, const QString& name,
                     const CPersistentFrame::Placement* kept = nullptr);
    // Removes the placement saved under the name (its profile is gone).
    static void Forget(const QString& name);
};
