#pragma once

#include "orvaneftp/ui/FilePaneHost.h"

#include <QLineEdit>

// The folder caption and filter fields of the file panes: Tab moves the focus along the main
// frame's focus ring (Shift+Tab backwards); getting the focus makes the field the ring's position.
class CFtpEdit : public QLineEdit
{
public:
    explicit CFtpEdit(QWidget* parent = nullptr);

    void SetRingPosition(FilePaneHost& host, FilePaneHost::FilePane position)
    {
        m_host = &host;
        m_ringPosition = position;
    }
    // Shows the field as the active pane's caption (highlighted) or not.
    void SetActiveCaption(bool active);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    FilePaneHost* m_host = nullptr;
    FilePaneHost::FilePane m_ringPosition = FilePaneHost::kLocalTree;
    bool m_activeCaption = false;
};
