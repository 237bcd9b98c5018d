#pragma once
// The macro selection (dialog 321) behind "More Macros...": the store's macros of one terminal
// group in a sorted list. OK or a double click takes the selected name (empty when none is
// selected). Controls keep their dialog ids as object names: "1540" the list, "1" OK, "2" Cancel.

#include <QDialog>
#include <QString>
#include <cstdint>

class CTermoraPersistentData;
class QListWidget;

class CMacroSelectDialog : public QDialog
{
public:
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
