/*
 * Turns key events forwarded by the edit, and clicks on the prompt, into one virtual key with
 * modifier bits. OnKeyDown and OnKeyUp reduce a Qt event to key, flags and held modifiers; KeyDown
 * then records a candidate through TakeKey, and a release ends the capture in EndCapture, which
 * checks it. Once m_captured is set, further keys are ignored until Reset, while a click may still
 * replace the result. The values are meant to be read after DoModal returned true.
 */
#include "termora/dialogs/CTypeKeyDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/KeyIdentity.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CTypeKeyEdit.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraStatic.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These bits sit above the scan code in the low byte, so a mask of 0x1FF keeps the scan code
// together with the extended bit.
constexpr std::uint16_t kFlagExtended = 0x100;
constexpr std::uint16_t kFlagRepeated = 0x4000;

// The menus' Alt letters and the reasons they give.
struct MenuLetter
{
    char16_t letter;
    std::uint16_t reason;
};
constexpr MenuLetter kMenuLetters[] = {
    {u'O', dialogtext::KeyHostMenu},   {u'E', dialogtext::KeyEditMenu},
    {u'V', dialogtext::KeyViewMenu},   {u'P', dialogtext::KeySetupMenu},
    {u'M', dialogtext::KeyMacrosMenu}, {u'I', dialogtext::KeyInternetMenu},
    {u'W', dialogtext::KeyWindowMenu}, {u'H', dialogtext::KeyHelpMenu},
};

// Gives the string id of the reason a key is reserved, or 0 when it may be assigned. The extended
// bit is masked off first, so both variants of a key get the same answer.
std::uint16_t RefusalReason(std::uint16_t virtualKey, std::uint8_t modifiers)
{
    using namespace platform;
    const std::uint8_t m = modifiers & ~KeyModExtended;
    const bool alt = (m & KeyModAlt) != 0;
    const bool ctrl = (m & KeyModCtrl) != 0;
    if (virtualKey == VK_SNAPSHOT && m != 0 && m != KeyModAlt)
        return dialogtext::KeyUsedBySystem;
    // Shift is not looked at here, so Alt+Shift+Tab is refused like Alt+Tab. With Ctrl held as
    // well the whole block is skipped, and Ctrl+Alt+O stays assignable.
    if (alt && !ctrl) {
        if (virtualKey == VK_TAB || virtualKey == VK_ESCAPE)
            return dialogtext::KeyUsedBySystem;
        if (virtualKey == VK_SPACE)
            return dialogtext::KeySystemMenu;
        // The virtual-key code of a letter key equals its upper-case character, so the two compare
        // directly.
        for (const MenuLetter& item : kMenuLetters) {
            if (virtualKey == item.letter)
                return item.reason;
        }
    }
    if (virtualKey == VK_ESCAPE && m == KeyModCtrl)
        return dialogtext::KeyUsedBySystem;
    if (virtualKey == VK_DELETE && m == (KeyModCtrl | KeyModAlt))
        return dialogtext::KeyUsedBySystem;
    if (((virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9) || virtualKey == VK_DECIMAL)
        && (m & KeyModShift))
        return dialogtext::KeyKeypadShift;
    return 0;
}

// A Ctrl or Alt key stands for itself only without other modifiers.
bool IsLoneModifierKey(std::uint16_t virtualKey, std::uint8_t modifiers)
{
    // Ctrl with only the Ctrl bit passes, Ctrl with Ctrl and Shift fails. Keys other than Ctrl and
    // Alt, Shift included, pass whatever is held.
    const std::uint8_t m = modifiers & ~platform::KeyModExtended;
    if (virtualKey == platform::VK_CONTROL)
        return m == platform::KeyModCtrl;
    if (virtualKey == platform::VK_MENU)
        return m == platform::KeyModAlt;
    return true;
}

std::uint16_t KeyFlagsOf(const platform::KeyStroke& stroke, bool repeated)
{
    // For example, scan code 0x1D on an extended key gives 0x11D, and 0x411D when it repeats.
    return std::uint16_t((stroke.scanCode & 0xFFu) | (stroke.extended ? kFlagExtended : 0u)
                         | (repeated ? kFlagRepeated : 0u));
}

std::uint8_t HeldOf(const platform::KeyStroke& stroke)
{
    return stroke.modifiers
        & (platform::KeyModAlt | platform::KeyModCtrl | platform::KeyModShift
           | platform::KeyModAppl);
}

} // namespace

CTypeKeyDialog::CTypeKeyDialog(QWidget* parent) : QDialog(parent)
{
    SetControlId(this, Control::Dialog);
    m_prompt = new QLabel(LoadResourceString(dialogtext::TypeKeyPrompt), this);
    SetControlId(m_prompt, Control::Prompt);
    m_prompt->setWordWrap(true);
    m_prompt->setMinimumHeight(48);
    // A label has no click signal for this; its mouse presses reach the dialog through
    // eventFilter.
    m_prompt->installEventFilter(this);
    m_edit = new CTypeKeyEdit(*this, this);
    SetControlId(m_edit, Control::Key);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    DialogButtons::NameOk(*m_ok);
    m_ok->setDefault(true);
    m_retry = new QPushButton(QStringLiteral("&Retry"), this);
    SetControlId(m_retry, Control::Retry);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    DialogButtons::NameCancel(*cancel);
    connect(m_ok, &QPushButton::clicked, this, &CTypeKeyDialog::accept);
    connect(m_retry, &QPushButton::clicked, this, &CTypeKeyDialog::Reset);
    connect(cancel, &QPushButton::clicked, this, &CTypeKeyDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_retry);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    setWindowTitle(FormatString(LoadResourceString(dialogtext::TypeKeyCaption), "Termora"));
    // Must come after the edit and both buttons exist, since Reset uses them.
    Reset();
}

bool CTypeKeyDialog::DoModal()
{
    return platform::runModalDialog(*this) == QDialog::Accepted && m_captured;
}

CTermoraKeyboardMap::KeyCapture CTypeKeyDialog::Capture(QWidget* parent)
{
    // The parent is held as a plain pointer, so it must still exist whenever the callback runs. On
    // cancel both outputs keep their old values.
    return [parent](std::uint16_t& virtualKey, std::uint8_t& modifiers) {
        CTypeKeyDialog dialog(parent);
        if (!dialog.DoModal())
            return false;
        virtualKey = dialog.VirtualKey();
        modifiers = dialog.Modifiers();
        return true;
    };
}

void CTypeKeyDialog::Reset()
{
    m_captured = false;
    m_virtualKey = 0;
    m_modifiers = 0;
    m_keyText.clear();
    m_keySpec.clear();
    m_edit->clear();
    m_ok->setEnabled(false);
    m_retry->setEnabled(false);
    // Keys reach the dialog only through the edit, and EndCapture has moved the focus to OK.
    m_edit->setFocus();
}

void CTypeKeyDialog::OnKeyDown(const QKeyEvent& event)
{
    // The press is noted before its translation, and OnKeyUp translates before noting the release,
    // so both translations run between the two notes.
    platform::KeyIdentity::noteKeyPress(event);
    const platform::KeyStroke stroke = platform::KeyIdentity::fromKeyEvent(event);
    KeyDown(stroke.virtualKey, KeyFlagsOf(stroke, event.isAutoRepeat()), HeldOf(stroke));
}

void CTypeKeyDialog::OnKeyUp(const QKeyEvent& event)
{
    const platform::KeyStroke stroke = platform::KeyIdentity::fromKeyEvent(event);
    platform::KeyIdentity::noteKeyRelease(event);
    // A held key can send releases marked as auto-repeat; taking one would end the capture while
    // the key is still down.
    if (event.isAutoRepeat())
        return;
    KeyUp(stroke.virtualKey, KeyFlagsOf(stroke, false), HeldOf(stroke));
}

void CTypeKeyDialog::KeyDown(std::uint16_t virtualKey, std::uint16_t keyFlags, std::uint8_t held)
{
    if ((keyFlags & kFlagRepeated) || m_captured)
        return;
    // Code 255 is replaced by a key looked up from the scan code and the extended bit.
    if (virtualKey == 255)
        virtualKey = CTermoraStatic::GetVirtualKeyFromScanCode(keyFlags & 0x1FF);
    if (virtualKey == platform::VK_CAPITAL) {
        QApplication::beep();
        return;
    }
    if (virtualKey == platform::VK_LWIN || virtualKey == platform::VK_RWIN)
        return;
    const std::uint8_t modifiers = CTermoraStatic::ComposeModifierState(
        virtualKey, keyFlags, held, platform::KeyIdentity::numLockOn());
    // Ctrl pressed while another modifier is held changes only the modifiers.
    if (!IsLoneModifierKey(virtualKey, modifiers))
        virtualKey = m_virtualKey;
    // Each accepted press overwrites the last candidate. Ctrl, then Alt, keeps Ctrl as the key
    // with both bits set; a letter pressed next takes its place, otherwise EndCapture refuses the
    // pair as invalid.
    TakeKey(virtualKey, modifiers, keyFlags);
}

void CTypeKeyDialog::KeyUp(std::uint16_t virtualKey, std::uint16_t keyFlags, std::uint8_t held)
{
    if (m_captured)
        return;
    if (virtualKey == platform::VK_SNAPSHOT) {
        // Print Screen sends no key-down.
        KeyDown(virtualKey, keyFlags & ~(kFlagRepeated | kFlagExtended), held);
    } else if (virtualKey == platform::VK_SHIFT) {
        return;
    }
    // The released key is not compared with the candidate. For Ctrl+A, letting go of Ctrl first
    // still gives Ctrl+A, because key and modifiers were stored at the press.
    EndCapture(true);
}

void CTypeKeyDialog::MouseClick(std::uint16_t button, bool doubleClick, std::uint8_t held)
{
    std::uint8_t modifiers = CTermoraStatic::ComposeModifierState(
        button, 0, held, platform::KeyIdentity::numLockOn());
    // A double click has no key code of its own: the extended bit marks it.
    if (doubleClick)
        modifiers |= platform::KeyModExtended;
    // A double click arrives after a single press that has already been captured, so the later
    // event has to replace that result.
    m_captured = false;
    TakeKey(button, modifiers, 0);
    // Clicks skip the checks for invalid and reserved keys.
    EndCapture(false);
}

void CTypeKeyDialog::TakeKey(std::uint16_t virtualKey, std::uint8_t modifiers,
                             std::uint16_t keyFlags)
{
    // An empty text means the key has no name. The fields are set only past this test, so an
    // unrecognized key leaves the earlier candidate untouched.
    const QString text = CTermoraStatic::FormatKeySpec(virtualKey, modifiers, false);
    if (text.isEmpty()) {
        platform::messageBox(FormatString(LoadResourceString(dialogtext::KeyUnrecognized),
                                          int(virtualKey), unsigned(keyFlags)),
                             QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        return;
    }
    m_keyText = text;
    // The display text goes to the edit; this second form is the one EndCapture hands to
    // ParseKeySpec.
    m_keySpec = CTermoraStatic::FormatKeySpec(virtualKey, modifiers, true);
    m_virtualKey = virtualKey;
    m_modifiers = modifiers;
    m_edit->setText(text);
}

void CTypeKeyDialog::EndCapture(bool check)
{
    // Happens when the released key recorded nothing, such as Caps Lock or a Windows key pressed
    // alone.
    if (m_keyText.isEmpty()) {
        Reset();
        return;
    }
    // Set before the checks, so keys that arrive while the refusal message is open are ignored. A
    // refusal undoes it through Reset.
    m_captured = true;
    m_ok->setEnabled(true);
    m_retry->setEnabled(true);
    // The edit swallows Enter as a key to capture; with the focus on OK, Enter can confirm.
    m_ok->setFocus();
    if (!check)
        return;
    std::uint16_t parsedKey = 0;
    std::uint8_t parsedModifiers = 0;
    QString refusal;
    // Only whether the spec parses counts here; the parsed values are not compared with the
    // captured ones.
    if (!IsLoneModifierKey(m_virtualKey, m_modifiers)
        || !CTermoraStatic::ParseKeySpec(m_keySpec, parsedKey, parsedModifiers))
        refusal = LoadResourceString(dialogtext::KeyInvalid);
    else
        refusal = Refusal(m_virtualKey, m_modifiers);
    if (refusal.isEmpty())
        return;
    platform::messageBox(refusal, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
    Reset();
}

QString CTypeKeyDialog::Refusal(std::uint16_t virtualKey, std::uint8_t modifiers)
{
    const std::uint16_t reason = RefusalReason(virtualKey, modifiers);
    if (reason == 0)
        return QString();
    return FormatString(LoadResourceString(dialogtext::KeyNotConfigurable),
                        LoadResourceString(reason));
}

void CTypeKeyDialog::accept()
{
    // Keeps the dialog open when accept() is reached by a route other than the disabled OK button.
    if (m_captured)
        QDialog::accept();
}

bool CTypeKeyDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_prompt
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        std::uint16_t button = 0;
        switch (mouse->button()) {
        case Qt::LeftButton:
            button = platform::VK_LBUTTON;
            break;
        case Qt::RightButton:
            button = platform::VK_RBUTTON;
            break;
        case Qt::MiddleButton:
            button = platform::VK_MBUTTON;
            break;
        default:
            return false;
        }
        // The modifiers are read from the platform at the time of the click, as a mouse press has
        // no KeyStroke to take them from.
        MouseClick(button, event->type() == QEvent::MouseButtonDblClick,
                   platform::KeyIdentity::currentModifiers());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
