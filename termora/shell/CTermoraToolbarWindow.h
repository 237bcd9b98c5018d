#pragma once
// The window of one of the emulator's toolbars (CTermoraToolbar of the settings store): it loads
// the buttons its resource offers, shows the layout the bar keeps, wraps them in columns, shows
// labels and command strings as texts, and gives every change back to the bar, which is written
// to its file. A right click on a custom button assigns its command; elsewhere it customises.

#include "common/ui/MCCustToolBar.h"

#include <memory>

class CTermoraPersistentData;
class CTermoraToolbar;
class QMainWindow;

class CTermoraToolbarWindow : public MCCustToolBar
{
public:
    // The standard bar's window id, as the framework numbers it.
    static constexpr std::uint16_t kStandardBarId = 0xE800;

    CTermoraToolbarWindow(std::shared_ptr<CTermoraToolbar> bar, CTermoraPersistentData& store,
                          QMainWindow* frame);

    CTermoraToolbar& Bar() const { return *m_bar; }
    const std::shared_ptr<CTermoraToolbar>& SharedBar() const { return m_bar; }

    // Loads the resource's buttons, places the bar in the frame (the standard bar docked at the
    // top, the others hidden, floating at (100, 100) unless dockable) and sets the texts.
    bool CreateInFrame();
    // Shows the bar's kept layout; a kept command the resource does not offer shows as text.
    void LoadButtons();
    // Row ends after every N buttons (0: free layout).
    void SetColumns(int columns);
    void BuildButtonTexts();
    // The bar keeps the buttons the window shows as its layout.
    void KeepLayout();

    void Customize() override;
    void OnButtonsEdited() override;
    void OnToolBarChange() override;
    QString ButtonInfoText(int commandId) const override;

protected:
    void OnRightClick(const QPoint& point) override;

private:
    QList<QIcon> Images(const std::vector<std::int32_t>& commands) const;
    void SaveIfFiled();

    std::shared_ptr<CTermoraToolbar> m_bar;
    CTermoraPersistentData& m_store;
    QMainWindow* m_frame;
    bool m_buttonsChanged = false;
    bool m_inChange = false;
};
