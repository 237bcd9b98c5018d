#pragma once
// The dialog "367" "Select Cipher(s)": a session's TLS cipher list as an ordered choice among the
// cipher suites this machine's OpenSSL offers for the protocol version. The result is the names
// joined by ":"; an empty list stands for the library's default. Entries of the initial list that
// are no cipher names (an OpenSSL directive such as "@SECLEVEL=0") stay in the chosen list.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>

class QListWidget;
class QPushButton;

class CCipherListDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 367,
            Available = 2107, // sorted
            Chosen = 2108, // in order
            Add = 2109,
            Remove = 2110,
            Reset = 2113,
            MoveUp = 2111,
            MoveDown = 2112,
            Clear = 2114,
            RemoveCbc = 2115,
            Help = 2104,
        };
    };

    // names: the offered cipher suites in the library's order; directives: OpenSSL directives
    // offered beside them (never chosen by themselves).
    CCipherListDialog(const QStringList& names, const QString& initialList,
                      const QStringList& directives = {}, QWidget* parent = nullptr);

    void SetHelp(std::function<void()> help) { m_help = std::move(help); }
    // The chosen names joined by ":", as OK leaves them.
    QString CipherList() const { return m_result; }

    void accept() override;

    // The names of a cipher list written with ",", ":" or blanks between them.
    static QStringList SplitList(const QString& list);

private:
    void BuildChosen();
    void UpdateButtons();
    void MoveToAvailable(int row);
    void OnAdd();
    void OnRemove();
    void OnMove(int step);
    void OnClear();
    void OnReset();
    void OnRemoveCbc();

    QStringList m_names;
    QStringList m_directives;
    QString m_initial;
    QString m_result;
    std::function<void()> m_help;
    QListWidget* m_available;
    QListWidget* m_chosen;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_reset;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_clear;
};
