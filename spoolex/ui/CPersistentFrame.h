#pragma once
// A main window that keeps its place: the placement stored in a profile section is restored when
// the window is first shown (the default rectangle is used when nothing usable is stored), and it
// is stored again when the window closes. The placement is the normal (restored) rectangle as
// "left top right bottom" in "Rect" and the maximised state as 0 or 1 in "Max": its top left is
// the window frame's, title bar included, its size the window's. Restored or default, the
// rectangle is kept on the screen's available area, so the title bar can always be reached.
// GUI thread only.

#include <QMainWindow>
#include <QRect>
#include <QString>

namespace platform {
class AppBase;
}

class CPersistentFrame : public QMainWindow
{
public:
    CPersistentFrame(platform::AppBase& profile, const QString& section, const QRect& defaultRect,
                     QWidget* parent = nullptr);

    void setVisible(bool visible) override;

    // The placement now, into the profile (also done when the window closes).
    void StorePlacement();

    // The rectangle moved, and shrunk where it is larger, to lie within the available area.
    static QRect KeepOnScreen(const QRect& wanted, const QRect& available);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RestorePlacement();

    platform::AppBase& m_profile;
    QString m_section;
    QRect m_default;
    bool m_restored = false;
};
