#pragma once

#include <QLineEdit>

// The folder caption and filter fields of the file panes: Tab moves the focus along the main
// frame's focus ring (Shift+Tab backwards); getting the focus makes the field the ring's position.
class CFtpEdit : public QLineEdit
{
public:
    explicit CFtpEdit(QWidget* parent = nullptr);

    void SetRingPosition(int position) { m_ringPosition = position; }
    // Shows the field as the active pane's caption (highlighted) or not.
    void SetActiveCaption(bool active);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int m_ringPosition = 0;
    bool m_activeCaption = false;
};
