#pragma once
// A main window that keeps its place: the placement stored under the entry "Rect" of a profile
// section is restored when the window is first shown (the default rectangle when nothing usable is
// stored), and it is stored again when the window closes. The entry holds six numbers, "left top
// right bottom iconic maximised" (right and bottom exclusive, the flags 0 or 1); an older entry
// with the four numbers alone takes the flags from the integer entries "icon" and "max" of the same
// section. GUI thread only.

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>

namespace platform {
class AppBase;
}

class CPersistentFrame : public QMainWindow
{
public:
    struct Placement
    {
        QRect rect;
        bool iconic = false;
        bool maximised = false;
    };

    // An empty default rectangle stands for DefaultRect of the primary screen.
    CPersistentFrame(platform::AppBase& profile, const QString& section,
                     const QRect& defaultRect = QRect(), QWidget* parent = nullptr);

    void setVisible(bool visible) override;

    // The placement now, into the profile (also done when the window closes).
    void StorePlacement();

    // The stored placement; false when the entry is missing, empty or not a window's rectangle.
    static bool ReadWindowPlacement(platform::AppBase& profile, const QString& section,
                                    Placement& placement, const QString& entry = kRectEntry());
    // The window's placement now, into the entry.
    static void SaveWindowPlacement(platform::AppBase& profile, const QString& section,
                                    const QMainWindow& frame, const QString& entry = kRectEntry());
    // The window's placement now: for a maximised or minimised window its normal rectangle.
    static Placement PlacementOf(const QMainWindow& frame);
    // A placement kept earlier (a frame's before it went full screen), into the entry.
    static void SavePlacement(platform::AppBase& profile, const QString& section,
                              const Placement& placement, const QString& entry = kRectEntry());
    // Gives a window the placement, kept on the screen; its visibility stays as it is.
    static void ApplyPlacement(QMainWindow& frame, const Placement& placement);
    static QString kRectEntry() { return QStringLiteral("Rect"); }
    static QString FormatPlacement(const Placement& placement);
    // 800 by 570 at the origin, 640 by 450 on a screen narrower than 800 or lower than 600.
    static QRect DefaultRect(const QSize& screen);
    // Where a stored or default rectangle opens on the screen's available area: moved, and shrunk
    // where it is larger, to lie within it, so that the title bar can always be reached. The
    // rectangle's top left is the frame's, title bar included; its size the window's. Every
    // placement passes here.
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
