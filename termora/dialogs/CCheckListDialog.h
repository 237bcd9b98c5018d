#pragma once
// Up to 15 check boxes under a prompt, for the script command that asks the user to tick what
// applies; it can offer a Back button. Items beyond the 15th are never shown (the caller refuses
// more).
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

class CCheckListDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 364,
            Prompt = 2010,
            FirstBox = 2011, // the first of the 15 boxes
            Back = 2009,
        };
    };

    static constexpr int kMaxItems = 15;

    explicit CCheckListDialog(QWidget* parent = nullptr);

    // Grows the item list by one and sets entry `index` (0 to 14).
    void AddItem(int index, const QString& text, bool ticked);
    void SetPrompt(const QString& prompt) { m_prompt = prompt; }
    // In: show Back. Out: the dialog was left with Back.
    void SetBack(bool back) { m_back = back; }
    bool Back() const { return m_back; }
    // Where the dialog should appear (screen coordinates); centred without one.
    void SetPosition(const QPoint& at) { m_position = at; }

    // Runs it modally through platform::runModalDialog; true on OK or Back.
    bool DoModal();
    // The tick of entry `index` after the dialog closed.
    bool GetCheck(int index) const;

    // OK: takes the ticks of the boxes (hidden ones are unticked) and clears Back.
    void accept() override;
    void reject() override;

private:
    void StartDialog();
    void OnBack();

    QStringList m_items;
    std::array<bool, kMaxItems> m_checks{};
    QString m_prompt;
    bool m_back = false;
    std::optional<QPoint> m_position;

    QLabel* m_promptLabel;
    std::array<QCheckBox*, kMaxItems> m_boxes{};
    QPushButton* m_backButton;
};
