#pragma once
// Asks for a desktop shortcut's name and, optionally, the session it opens at start-up (a sorted
// list of the stored sessions and an empty entry). OK refuses an empty name and a name that a
// file name may not hold.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class CTermoraPersistentData;
class QComboBox;
class QLineEdit;

class CDesktopShortcutDialog : public QDialog
{
public:
    // The dialog's controls by their dialog ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Name = 1839,
            Sessions = 1059,
        };
    };

    CDesktopShortcutDialog(CTermoraPersistentData& store, QWidget* parent = nullptr);

    // Before DoModal: the name and the session preset.
    void SetShortcutName(const QString& name) { m_name = name; }
    void SetSessionName(const QString& session) { m_session = session; }
    QString ShortcutName() const { return m_name; }
    QString SessionName() const { return m_session; }

    // Runs it through the modal handler; true on OK.
    bool DoModal();
    void accept() override;

private:
    CTermoraPersistentData& m_store;
    QString m_name;
    QString m_session;
    QLineEdit* m_nameBox;
    QComboBox* m_sessions;
};
