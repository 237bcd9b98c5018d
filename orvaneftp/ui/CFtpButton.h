#pragma once

#include "orvaneftp/ui/FilePaneHost.h"

#include <QToolButton>

// The "Up one level" button beside a file pane's folder field: Tab moves the focus along the main
// frame's focus ring (Shift+Tab backwards); getting the focus makes it the ring's position.
class CFtpButton : public QToolButton
{
public:
    explicit CFtpButton(QWidget* parent = nullptr);

    // The position in the main frame's focus ring, set by the owning view.
    void SetRingPosition(FilePaneHost& host, FilePaneHost::FilePane position)
    {
        m_host = &host;
        m_ringPosition = position;
    }

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    FilePaneHost* m_host = nullptr;
    FilePaneHost::FilePane m_ringPosition = FilePaneHost::kLocalTree;
};
