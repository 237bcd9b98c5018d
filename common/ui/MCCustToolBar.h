#pragma once
// A toolbar the user can rearrange: a right click opens the customise dialog, where buttons are
// added, removed and moved and Reset returns to the layout at the start of customising (with Ctrl
// held: to the layout the toolbar was loaded with). Buttons may end a row (the wrap state bit), so
// a bar can show several rows. Child widgets (a combo box, say) can stand in for a button: they
// follow their button and hide when it is removed. The layout can be kept as a binary value
// "ToolBar State(0xNNNN)" (the control id) of a settings section, and in an archive as a 16-bit
// length and a layout block. GUI thread only.

#include "common/ToolbarButton.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QToolBar>

#include <functional>
#include <vector>

class QDataStream;
class QGridLayout;
class QToolButton;

class MCCustToolBar : public QToolBar
{
    Q_OBJECT

public:
    static constexpr int kHelpTopic = 912;
    // The property of each button widget that holds its command id.
    static constexpr const char* kCommandProperty = "commandId";

    explicit MCCustToolBar(QWidget* parent = nullptr);
    ~MCCustToolBar() override;

    void SetControlId(std::uint16_t id) { m_controlId = id; }
    std::uint16_t ControlId() const { return m_controlId; }

    // Sets the buttons from the command ids (0: a separator); image i belongs to the i-th id that
    // is not 0. Calls OnButtonsLoaded; the buttons become the loaded buttons. False when the ids
    // are empty or the hook fails.
    bool LoadBitmapButtons(const std::vector<std::int32_t>& commandIds, const QList<QIcon>& images);
    virtual bool OnButtonsLoaded() { return true; }
    const std::vector<ToolbarButton>& LoadedButtons() const { return m_loaded; }
    // Each button takes the image and string index of the loaded button of its command; one the
    // loaded buttons do not have gets no image (-1), so that it shows its text.
    void TakeLoadedPictures(std::vector<ToolbarButton>& buttons) const;

    // Opens the customise dialog; derived bars add to it.
    virtual void Customize();
    // Spreads the buttons over the number of rows (one more when larger and they do not divide).
    void SetRows(int rows, bool larger);

    // The state block of the current buttons as the binary value of the section.
    bool SaveState(const QString& section, std::int32_t version);
    // With remember, keeps section and version, so every later change is saved there. Applies the
    // stored layout when the version asked for is below 1 or equals the stored one; a missing,
    // damaged or other-version value leaves the buttons as they are. True when it applied one.
    bool RestoreState(const QString& section, std::int32_t version, int controlId = -1,
                      bool remember = false);
    static QString StateValueName(std::uint16_t controlId);

    // Child widgets over buttons, by command id; the toolbar takes the widget.
    void AddChildControl(int commandId, QWidget* child);
    QWidget* FindChildControl(int commandId) const;
    void RepositionChildControls();

    std::vector<ToolbarButton> SnapshotButtons() const { return m_buttons; }
    void SetButtonArray(std::vector<ToolbarButton> buttons);
    int ButtonCount() const { return int(m_buttons.size()); }
    const ToolbarButton& Button(int index) const { return m_buttons.at(std::size_t(index)); }
    // The index of the button under the point (toolbar coordinates), -1 for none.
    int ButtonIndexAt(const QPoint& point) const;
    QToolButton* ButtonWidget(int index) const;

    // The layout block of the current buttons; applying one replaces them (false, unchanged,
    // when the block is damaged) and runs the change handling.
    QByteArray GetButtons() const;
    bool ApplyButtonState(const QByteArray& block);
    // Storing: a 16-bit length and the layout block. Loading: the same, then applied; a short or
    // damaged block leaves the buttons as they were (false).
    bool Serialize(QDataStream& archive, bool storing);

    // The text a button shows and offers for insertion: the text set for it, else the third part
    // of its string-table text ("prompt\ntip\nlabel"), else the second.
    virtual QString ButtonInfoText(int commandId) const;
    QString ButtonToolTip(int commandId) const;
    void SetButtonText(int commandId, const QString& text);
    // Greys or enables the buttons of a command (the owner's update step); kept over relayouts.
    void SetCommandEnabled(int commandId, bool enabled);
    bool IsCommandEnabled(int commandId) const { return !m_disabled.contains(commandId); }
    void SetShowLabels(bool labels);
    void SetShowImages(bool images);
    void SetButtonSize(const QSize& size);

    // The customise dialog's steps on the bar.
    void BeginAdjust();
    void EndAdjust();
    bool InsertButton(int index, const ToolbarButton& button);
    bool DeleteButton(int index);
    bool MoveButton(int from, int to);
    // To the layout at the start of customising, or with loaded to the layout the bar was loaded
    // with.
    void ResetAdjust(bool loaded);
    // May a button go in at the index, may the button at the index go? Both are allowed here.
    virtual bool OnQueryInsert(int index);
    virtual bool OnQueryDelete(int index);
    // After the user's insert, delete, move or reset, before the change handling.
    virtual void OnButtonsEdited() {}
    // After every change: child windows follow, the layout is redone and, when a section is
    // remembered, the state saved.
    virtual void OnToolBarChange();

    // The handler that opens the program's help at a topic (the dialog's Help button).
    void SetHelpHandler(std::function<void(int)> handler) { m_help = std::move(handler); }
    void ShowHelp();

signals:
    void commandTriggered(int commandId);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // A right click on the bar at the point (toolbar coordinates); opens the customise dialog.
    virtual void OnRightClick(const QPoint& point);
    void KeepFloatingFrameOnScreen();
    QIcon ButtonIcon(const ToolbarButton& button) const;

private:
    void Relayout();

    std::uint16_t m_controlId = 0;
    QString m_profileSection;
    std::int32_t m_stateVersion = 0;
    std::vector<ToolbarButton> m_buttons;
    std::vector<ToolbarButton> m_loaded;
    std::vector<ToolbarButton> m_snapshot;
    bool m_adjusting = false;
    QList<QIcon> m_images;
    QMap<int, QString> m_texts;
    QSet<int> m_disabled;
    QMap<int, QPointer<QWidget>> m_children;
    QWidget* m_area = nullptr;    // the toolbar's one widget
    QWidget* m_content = nullptr; // the rows, inside the area
    QGridLayout* m_grid = nullptr;
    std::vector<QWidget*> m_cells; // one per button: its tool button, separator line or child
    bool m_labels = false;
    bool m_showImages = true;
    QSize m_buttonSize;
    std::function<void(int)> m_help;
};
