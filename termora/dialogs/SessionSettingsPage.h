#pragma once
// One page of the session settings dialog and the protocol the dialog speaks with it.
//
// The dialog talks to a page only through four calls: Load (the working copy of the profile to
// show; true: show the page), Store (check the controls and write them into the working copy;
// false: refused, after the page has told the user and focused the control at fault), Help, and
// Applied (the values have just been stored: a page that keeps edits outside the profile commits
// them now; false stops the Apply). Every edit of a page marks the dialog modified.
//
// Controls keep their dialog ids as object names (ControlId.h), so tests and the help find them.

#include "common/ControlId.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CTermoraPersistentData;
class CTermoraSessionProfile;
class QAbstractButton;
class QCheckBox;
class QLineEdit;
class SessionSettingsOwner;

class SessionSettingsPage : public QWidget
{
public:
    SessionSettingsPage(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                        std::uint16_t dialogId, std::uint32_t helpTopic, QWidget* parent);

    std::uint16_t DialogId() const { return m_dialogId; }

    virtual bool OnPageStore() = 0;
    virtual bool OnPageLoad(CTermoraSessionProfile& profile) = 0;
    virtual bool OnPageHelp();
    virtual bool OnPageApplied() { return true; }

    // The integer in an edit, or nothing after "Enter an integer." or "Enter an integer between
    // %1 and %2." with the focus on the edit.
    static std::optional<int> ReadInteger(QLineEdit& edit, int low, int high);
    // Shows the message with a warning icon and focuses the control; returns false.
    static bool Refuse(QWidget* focus, const QString& text);
    static bool Refuse(QWidget* focus, std::uint16_t textId);
    // Whether a keyboard map or colour scheme of the type serves the family's terminal group
    // (3270: 16; 5250: 32; VT: 259 or 260).
    static bool TypeFitsFamily(std::uint32_t type, std::uint32_t family);

protected:
    void MarkModified();
    CTermoraPersistentData& Store();
    // Sets or clears a bit of an option word as a box stands.
    static void SetBit(std::uint32_t& word, std::uint32_t bit, bool on);
    // A check box or button with its dialog id as object name.
    template <class Widget> Widget* Make(int id, const QString& text = QString())
    {
        return SetControlId(new Widget(text, this), id);
    }
    QLineEdit* MakeEdit(int id);
    // The option box of a bit, among m_boxes; null when none edits it.
    QCheckBox* BoxFor(std::uint32_t bit) const;
    // After a deleted keyboard map, colour scheme or toolbar: every stored profile that used it
    // gets its group's default (reset), is marked changed and, when open, re-applied.
    void ResetProfilesUsing(const std::function<bool(const CTermoraSessionProfile&)>& uses,
                            const std::function<void(CTermoraSessionProfile&)>& reset);
    // An Open file dialog titled by the text titleId (its "%s" the program's name), with the
    // filter text filterId (0: none; its two "%s" the extension) and the default extension; it
    // starts at the edit's path or, when that is empty, at initialName. A chosen path that
    // differs goes into the edit and is returned; else nothing.
    std::optional<QString> BrowseFile(QLineEdit& edit, const QString& extension,
                                      std::uint16_t filterId, std::uint16_t titleId,
                                      const QString& initialName);

    CTermoraSessionProfile* m_profile;
    SessionSettingsOwner& m_owner;
    // Controls are being filled: their signals are not the user's.
    bool m_loading = false;
    // The page's option boxes and the bit each edits.
    std::vector<std::pair<QCheckBox*, std::uint32_t>> m_boxes;

private:
    std::uint16_t m_dialogId;
    std::uint32_t m_helpTopic;
};
