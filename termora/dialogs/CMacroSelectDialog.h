#pragma once
// The macro selection (dialog 321) behind "More Macros...": the store's macros of one terminal
// group in a sorted list. OK or a double click takes the selected name (empty when none is
// selected). Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class CTermoraPersistentData;
class QListWidget;

class CMacroSelectDialog : public QDialog
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 321,
            List = 1540,
        };
    };

    CMacroSelectDialog(const CTermoraPersistentData& store, std::uint32_t group,
                       QWidget* parent = nullptr);

    // Runs it through platform::runModalDialog; true on OK.
    bool DoModal();
    const QString& ChosenName() const { return m_chosen; }
    QListWidget* List() const { return m_list; }

    void accept() override;

private:
    void FillList();

    const CTermoraPersistentData& m_store;
    std::uint32_t m_group;
    QString m_chosen;
    QListWidget* m_list;
};
