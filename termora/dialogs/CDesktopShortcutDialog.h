#pragma once
// Asks for a desktop shortcut's name and, optionally, the session it opens at start-up (a sorted
// list of the stored sessions and an empty entry). OK refuses an empty name and a name that a
// file name may not hold.
//
// Controls keep their dialog ids as object names: "1839" the name, "1059" the session list, "1"
// OK, "2" Cancel.

#include <QDialog>
#include <QString>

class CTermoraPersistentData;
class QComboBox;
class QLineEdit;

class CDesktopShortcutDialog : public QDialog
{
public:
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
