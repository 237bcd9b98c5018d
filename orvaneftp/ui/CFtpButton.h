#pragma once

#include <QToolButton>

// The "Up one level" button beside a file pane's folder field: Tab moves the focus along the main
// frame's focus ring (Shift+Tab backwards); getting the focus makes it the ring's position.
class CFtpButton : public QToolButton
{
public:
    explicit CFtpButton(QWidget* parent = nullptr);

    // The position in the main frame's focus ring, set by the owning view.
    void SetRingPosition(int position) { m_ringPosition = position; }

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int m_ringPosition = 0;
};
