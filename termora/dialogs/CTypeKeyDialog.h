#pragma once
// The key capture dialog (322): the user presses one key with its modifier keys, or clicks a
// mouse button over the prompt text, and OK returns it as a virtual-key code and modifier bits
// (platform/KeyStroke.h). Keys come through the platform key identity, so a capture gives what
// the view looks up for the same key.
//
// A key is taken when it is released; only a Shift key's release ends nothing. A key that is
// invalid, or that the desktop or the menus need (Alt with a menu letter, Ctrl+Esc, ...), is
// refused with its reason and the capture starts again. A click ends the capture at once. Caps Lock
// only beeps. Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"
#include "termora/model/CTermoraKeyboardMap.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class CTypeKeyEdit;
class QKeyEvent;
class QLabel;
class QPushButton;

class CTypeKeyDialog : public QDialog
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 322,
            Prompt = 1542,
            Key = 1541,
            Retry = 1543,
        };
    };

    explicit CTypeKeyDialog(QWidget* parent = nullptr);

    // Runs it through platform::runModalDialog; true on OK with a captured key.
    bool DoModal();
    // A keyboard map's key capture that runs this dialog over the parent.
    static CTermoraKeyboardMap::KeyCapture Capture(QWidget* parent);

    std::uint16_t VirtualKey() const { return m_virtualKey; }
    std::uint8_t Modifiers() const { return m_modifiers; }
    bool Captured() const { return m_captured; }
    // The captured key with the layout's names, as the edit shows it.
    QString KeyText() const { return m_keyText; }

    // What the edit passes on.
    void OnKeyDown(const QKeyEvent& event);
    void OnKeyUp(const QKeyEvent& event);
    // The same by key message: virtual key, key flags (scan code, 0x100 extended, 0x4000
    // repeated) and the modifier keys held (Alt, Ctrl, Shift, Appl bits).
    void KeyDown(std::uint16_t virtualKey, std::uint16_t keyFlags, std::uint8_t held);
    void KeyUp(std::uint16_t virtualKey, std::uint16_t keyFlags, std::uint8_t held);
    // A mouse button (1 left, 2 right, 4 middle) pressed over the prompt.
    void MouseClick(std::uint16_t button, bool doubleClick, std::uint8_t held);
    // Starts again: nothing captured, OK and Retry disabled, the focus in the edit.
    void Reset();

    // Why the key may not be assigned (its message already filled in), or empty when it may.
    static QString Refusal(std::uint16_t virtualKey, std::uint8_t modifiers);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeKey(std::uint16_t virtualKey, std::uint8_t modifiers, std::uint16_t keyFlags);
    void EndCapture(bool check);

    QLabel* m_prompt;
    CTypeKeyEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_retry;
    QString m_keyText;
    QString m_keySpec;
    std::uint16_t m_virtualKey = 0;
    std::uint8_t m_modifiers = 0;
    bool m_captured = false;
};
