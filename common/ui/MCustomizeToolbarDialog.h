#pragma once
// The customise dialog of a customisable toolbar: the buttons it may take (a separator and every
// loaded button not on the bar) and the buttons on it; Add, Remove, Move Up and Move Down change
// the bar at once; Reset returns to the layout it had when the dialog opened, or with Ctrl held
// to the layout it was loaded with; Help opens the toolbar's help topic.

#include <QDialog>

#include <vector>

class MCCustToolBar;
class QListWidget;
class QPushButton;
struct ToolbarButton;

class MCustomizeToolbarDialog : public QDialog
{
public:
    // The object names of its lists and buttons.
    struct Control
    {
        static constexpr char Available[] = "available";
        static constexpr char Current[] = "current";
        static constexpr char Add[] = "add";
        static constexpr char Remove[] = "remove";
        static constexpr char Close[] = "close";
        static constexpr char Reset[] = "reset";
        static constexpr char Help[] = "help";
        static constexpr char Up[] = "up";
        static constexpr char Down[] = "down";
    };

    MCustomizeToolbarDialog(MCCustToolBar& toolbar, QWidget* parent);
    ~MCustomizeToolbarDialog() override;

    // Runs the dialog through the modal handler, between the bar's start and end of adjusting.
    int DoModal();

    void OnAdd();
    void OnRemove();
    void OnMove(int by);
    void OnReset(bool loaded);

    QListWidget* Available() const { return m_available; }
    QListWidget* Current() const { return m_current; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(int currentRow);
    QString Text(const ToolbarButton& button) const;

    MCCustToolBar& m_toolbar;
    QListWidget* m_available;
    QListWidget* m_current;
    QPushButton* m_reset;
    // The buttons the first list offers, in its order (a separator first).
    std::vector<ToolbarButton> m_offered;
    Qt::KeyboardModifiers m_resetModifiers;
};
