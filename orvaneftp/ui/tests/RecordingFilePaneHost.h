#pragma once
// A window around a file pane built alone: it records what the pane asked of it, a line each
// ("menu 1", "cycle back", "focused 3", "ring 2", "captions").

#include "orvaneftp/ui/FilePaneHost.h"

#include <QStringList>
#include <QWidget>

struct RecordingFilePaneHost : FilePaneHost
{
    void ShowFileContextMenu(FilePane pane, const QPoint&) override
    {
        calls << QStringLiteral("menu %1").arg(pane);
    }
    void CycleFocus(bool backwards) override
    {
        calls << (backwards ? QStringLiteral("cycle back") : QStringLiteral("cycle"));
    }
    void PaneFocused(FilePane pane) override { calls << QStringLiteral("focused %1").arg(pane); }
    void RegisterFocusRing(FilePane pane, QWidget* control) override
    {
        calls << QStringLiteral("ring %1").arg(pane);
        ring[pane] = control;
    }
    void RefreshPaneCaptions() override { calls << QStringLiteral("captions"); }

    QStringList calls;
    QWidget* ring[4] = {};
};
