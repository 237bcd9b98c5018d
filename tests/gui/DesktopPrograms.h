#pragma once
// A program of the suite run by the desktop user (testsupport::UnprivilegedRun) in the folders
// root prepared for the run (settings /config, machine-wide settings /machine, data /data, the
// runtime folder /run and the home /home, where it is started), and a person at its windows on
// the virtual X server. The person closes each box (a window titled as the program's boxes are)
// with Return as it comes, and counts it once however long it stays up; opens a menu with its
// key or a click and chooses the item by its key once the menu shows.

#include "platform/MessagePump.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/ServerWindows.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/EnvironmentGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DesktopPrograms
{
public:
    // How long the person waits for a window, a box or the program's end.
    static constexpr std::uint32_t kWaitMs = 20000;

    explicit DesktopPrograms(const QString& prepared)
    {
        for (const auto& [variable, folder] :
             {std::pair{"XDG_CONFIG_HOME", "/config"}, {"XDG_CONFIG_DIRS", "/machine"},
              {"XDG_DATA_HOME", "/data"}, {"XDG_RUNTIME_DIR", "/run"}, {"HOME", "/home"}})
            m_environment.push_back(std::make_unique<EnvironmentGuard>(variable, prepared + folder));
        QDir::setCurrent(prepared + QStringLiteral("/home"));
    }

    // The boxes the program shows (each titled `box`) closed as they come until `done` holds with
    // no box up; false when it did not within the wait.
    bool CloseBoxesUntil(const QString& box, const std::function<bool()>& done)
    {
        return platform::pumpUntil([&] { return !CloseBoxes(box) && done(); }, kWaitMs);
    }

    // The boxes closed as they come until the program's window titled `main` shows with no box
    // beside it: how many new boxes came; -1 when the window never showed.
    int CloseBoxesUntilShown(const QString& box, const QString& main)
    {
        const int before = BoxesSeen();
        return CloseBoxesUntil(box, [&] { return !Windows(main).isEmpty(); }) ? BoxesSeen() - before : -1;
    }

    // The boxes closed as they come until the program ends: how many new boxes came; -1 when it
    // did not end in time.
    int CloseBoxesUntilEnded(const QString& box)
    {
        const int before = BoxesSeen();
        return CloseBoxesUntil(box, [&] { return !program.running(); }) ? BoxesSeen() - before : -1;
    }

    // Every box the person has closed in this run.
    int BoxesSeen() const { return int(m_pressed.size()); }

    // The window given the keyboard, its menu opened by the xdotool words (a key, or a click on
    // the menu's title), and the item's key pressed once the menu shows; back once the menu went.
    bool ChooseFromMenu(const QString& window, const QStringList& opener, const QString& item,
                        QString& failure)
    {
        return Focus(window, failure) && XdoTool::run(opener, &failure)
               && Waited(platform::pumpUntil([&] { return !Popups().isEmpty(); }, kWaitMs),
                         QStringLiteral("no menu opened"), failure)
               && XdoTool::run({QStringLiteral("key"), item}, &failure)
               && Waited(platform::pumpUntil([&] { return Popups().isEmpty(); }, kWaitMs),
                         QStringLiteral("the menu stayed open"), failure);
    }

    // The xdotool words of a left click at the point of the window's own area.
    static QStringList ClickIn(const QString& window, const QPoint& at)
    {
        const QPoint point = serverWindowGeometry(window).topLeft() + at;
        return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                QStringLiteral("click"), QStringLiteral("1")};
    }

    // The window given the keyboard as a click gives it, or by the window manager when one runs.
    static bool Focus(const QString& window, QString& failure)
    {
        return XdoTool::run({RoadPerson::WindowManager() ? QStringLiteral("windowactivate")
                                                          : QStringLiteral("windowfocus"),
                             QStringLiteral("--sync"), window},
                            &failure);
    }

    // The program's shown windows titled as the pattern says (none once it has ended).
    QStringList Windows(const QString& pattern)
    {
        if (!program.running())
            return {};
        return XdoTool::output({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), QString::number(program.processId()),
                                QStringLiteral("--name"), pattern},
                               5000)
            .split(u'\n', Qt::SkipEmptyParts);
    }

    PeerProcess program;

private:
    static bool Waited(bool done, const QString& otherwise, QString& failure)
    {
        if (!done)
            failure = otherwise;
        return done;
    }

    // The program's boxes up now: its windows titled `box` that are no menus (a menu may bear the
    // same title).
    QStringList Boxes(const QString& box)
    {
        QStringList boxes = Windows(box);
        boxes.removeIf([](const QString& window) { return serverWindowIsPopup(window); });
        return boxes;
    }

    // The program's menus and tool tips up now.
    QStringList Popups()
    {
        QStringList popups = Windows(QStringLiteral("^"));
        popups.removeIf([](const QString& window) { return !serverWindowIsPopup(window); });
        return popups;
    }

    // Each box up now given the keyboard and Return; true when there was one. A box is pressed
    // once, and again only when it is still up a while later (the key was lost): a second Return
    // at once would reach the window under it once the box closed.
    bool CloseBoxes(const QString& box)
    {
        const QStringList boxes = Boxes(box);
        QString failure;
        for (const QString& window : boxes) {
            const auto pressed = m_pressed.find(window);
            if (pressed != m_pressed.end() && !pressed->hasExpired(kPressAgainMs))
                continue;
            if (Focus(window, failure) && XdoTool::run({QStringLiteral("key"), QStringLiteral("Return")}))
                m_pressed[window].start();
        }
        return !boxes.isEmpty();
    }

    static constexpr qint64 kPressAgainMs = 3000;
    // The boxes pressed, by window, with the time since the last press.
    QHash<QString, QElapsedTimer> m_pressed;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
};
