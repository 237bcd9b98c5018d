// Key identity from real X11 key events: an Xvfb server, a window of this same
// test program run as a child on that display (the receiver, which prints what
// it makes of every key event), and xdotool typing into it through the XTEST
// extension, so the keys pass the server's keyboard map, Num Lock included, and
// Qt's xcb platform.
#include "platform/KeyIdentity.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace platform {
namespace {

constexpr char receiverVariable[] = "KEYIDENTITY_X11_RECEIVER";
constexpr char receiverTest[] = "KeyIdentityX11Receiver.RecordKeys";

// One line per key event: press or release, virtual key, scan code, extended
// flag, modifier bits, and the Num Lock state as tracked after the event.
QString strokeLine(char kind, const KeyStroke& stroke, bool numLock)
{
    return QString::asprintf("KEY %c vk=%02x scan=%02x ext=%d mods=%02x numlock=%d", kind,
                             stroke.virtualKey, stroke.scanCode, stroke.extended ? 1 : 0,
                             stroke.modifiers, numLock ? 1 : 0);
}

void printLine(const QString& line)
{
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

class KeyRecorder : public QWidget
{
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        KeyIdentity::noteKeyPress(*event);
        printLine(strokeLine('P', KeyIdentity::fromKeyEvent(*event), KeyIdentity::numLockOn()));
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        const KeyStroke stroke = KeyIdentity::fromKeyEvent(*event);
        KeyIdentity::noteKeyRelease(*event);
        printLine(strokeLine('R', stroke, KeyIdentity::numLockOn()));
        event->accept();
    }
};

// The receiver: a window that has the keyboard focus, until its standard input
// closes.
TEST(KeyIdentityX11Receiver, RecordKeys)
{
    if (qEnvironmentVariableIsEmpty(receiverVariable))
        GTEST_SKIP() << "runs only as the child of KeyIdentityX11Test";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    KeyRecorder window;
    window.setWindowTitle("KeyIdentity receiver");
    window.setFocusPolicy(Qt::StrongFocus);
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    window.setFocus();
    const QDeadlineTimer activeDeadline(10000);
    while (!window.isActiveWindow() && !activeDeadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(window.isActiveWindow());
    printLine(QString("WINDOW %1").arg(window.winId()));

    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            loop.quit();
    });
    QTimer::singleShot(120000, &loop,
                       &QEventLoop::quit); // never outlive a lost parent for long
    loop.exec();
}

// Runs a program started by this test and ends it when the test ends.
struct ChildProcess
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~ChildProcess()
    {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
};

class KeyIdentityX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty(receiverVariable))
            GTEST_SKIP() << "this is the receiver child";
        xvfbPath = QStandardPaths::findExecutable("Xvfb");
        xdotoolPath = QStandardPaths::findExecutable("xdotool");
        if (xvfbPath.isEmpty() || xdotoolPath.isEmpty())
            GTEST_FAIL() << "Xvfb or xdotool is not installed (packages xvfb and xdotool)";
        if (!startServer())
            FAIL() << "no Xvfb display could be started";
    }

    // Xvfb on the first display number from 40 on whose socket and lock file are
    // free.
    bool startServer()
    {
        for (int number = 40 + int(QCoreApplication::applicationPid() % 50); number < 140;
             ++number) {
            if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) ||
                QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)))
                continue;
            server.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server.process->setStandardOutputFile(QProcess::nullDevice());
            server.process->start(xvfbPath, {QString(":%1").arg(number), "-nolisten", "tcp",
                                             "-screen", "0", "640x480x24"});
            if (!server.process->waitForStarted(5000))
                return false;
            const QString socket = QString("/tmp/.X11-unix/X%1").arg(number);
            const QDeadlineTimer deadline(10000);
            while (!QFileInfo::exists(socket) && server.process->state() == QProcess::Running &&
                   !deadline.hasExpired())
                server.process->waitForFinished(50);
            if (server.process->state() == QProcess::Running && QFileInfo::exists(socket)) {
                display = QString(":%1").arg(number);
                return true;
            }
            // Another server took the number first: try the next one.
            server.process->waitForFinished(2000);
            server.process = std::make_unique<QProcess>();
        }
        return false;
    }

    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        return environment;
    }

    void startReceiver()
    {
        QProcessEnvironment environment = displayEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert(receiverVariable, "1");
        receiver.process->setProcessEnvironment(environment);
        receiver.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        receiver.process->start(QCoreApplication::applicationFilePath(),
                                {QString("--gtest_filter=") + receiverTest});
        ASSERT_TRUE(receiver.process->waitForStarted(5000));
        const QStringList window = readLines("WINDOW ", 1);
        ASSERT_EQ(window.size(), 1) << "the receiver window did not come up";
        windowId = window.first().section(' ', 1);
    }

    // Lines with the prefix that the receiver printed, until there are count of
    // them.
    QStringList readLines(const QString& prefix, qsizetype count)
    {
        QStringList lines;
        const QDeadlineTimer deadline(20000);
        while (lines.size() < count && !deadline.hasExpired()) {
            while (lines.size() < count && receiver.process->canReadLine()) {
                const QString line = QString::fromUtf8(receiver.process->readLine()).trimmed();
                if (line.startsWith(prefix))
                    lines.append(line);
            }
            if (lines.size() < count && !receiver.process->waitForReadyRead(100) &&
                receiver.process->state() != QProcess::Running)
                break;
        }
        return lines;
    }

    void xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(displayEnvironment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(xdotoolPath, arguments);
        ASSERT_TRUE(process.waitForFinished(20000)) << arguments.join(' ').toStdString();
        ASSERT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString();
    }

    QString xvfbPath;
    QString xdotoolPath;
    QString display;
    QString windowId;
    ChildProcess server;
    ChildProcess receiver;
};

// The expected lines: a tap is a press and a release; a modifier key loses its
// own bit when it goes up.
class Expected
{
public:
    void press(KeyStroke stroke, bool numLock = false)
    {
        lines.append(strokeLine('P', stroke, numLock));
    }
    void release(KeyStroke stroke, bool numLock = false)
    {
        switch (stroke.virtualKey) {
        case VK_CONTROL: stroke.modifiers &= quint8(~KeyModCtrl); break;
        case VK_MENU: stroke.modifiers &= quint8(~KeyModAlt); break;
        case VK_SHIFT: stroke.modifiers &= quint8(~KeyModShift); break;
        default: break;
        }
        lines.append(strokeLine('R', stroke, numLock));
    }
    void tap(KeyStroke stroke, bool numLock = false)
    {
        press(stroke, numLock);
        release(stroke, numLock);
    }
    QStringList lines;
};

TEST_F(KeyIdentityX11Test, RealKeyEventsAreMapped)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver());
    ASSERT_NO_FATAL_FAILURE(xdotool({"windowfocus", windowId}));

    Expected expected;
    // Keys that must come apart: Enter, Ctrl, Alt and Shift on both sides, keypad
    // and grey keys. The right-hand modifiers go by keycode (105 Control_R, 108
    // Alt_R, 62 Shift_R): named, xdotool would hold the left-hand key of the same
    // modifier around them.
    ASSERT_NO_FATAL_FAILURE(xdotool(
        {"key",     "--delay", "20",     "Return",  "KP_Enter",  "Control_L",  "105",
         "Alt_L",   "108",     "62",     "KP_Home", "KP_Up",     "KP_Begin",   "KP_Delete",
         "Home",    "Up",      "Delete", "Insert",  "KP_Divide", "slash",      "KP_Multiply",
         "F1",      "F11",     "F12",    "Escape",  "shift+a",   "ctrl+Pause", "shift+KP_Home",
         "Num_Lock"}));
    expected.tap({VK_RETURN, 0x1C, false, 0x00});
    expected.tap({VK_RETURN, 0x1C, true, 0x08});
    expected.tap({VK_CONTROL, 0x1D, false, 0x02});
    expected.tap({VK_CONTROL, 0x1D, true, 0x0A});
    expected.tap({VK_MENU, 0x38, false, 0x01});
    expected.tap({VK_MENU, 0x38, true, 0x09});
    expected.tap({VK_SHIFT, 0x36, false, 0x04});
    expected.tap({VK_HOME, 0x47, false, 0x00});
    expected.tap({VK_UP, 0x48, false, 0x00});
    expected.tap({VK_CLEAR, 0x4C, false, 0x00});
    expected.tap({VK_DELETE, 0x53, false, 0x00});
    expected.tap({VK_HOME, 0x47, true, 0x08});
    expected.tap({VK_UP, 0x48, true, 0x08});
    expected.tap({VK_DELETE, 0x53, true, 0x08});
    expected.tap({VK_INSERT, 0x52, true, 0x08});
    expected.tap({VK_DIVIDE, 0x35, true, 0x08});
    expected.tap({VK_OEM_2, 0x35, false, 0x00});
    expected.tap({VK_MULTIPLY, 0x37, false, 0x00});
    expected.tap({VK_F1, 0x3B, false, 0x00});
    expected.tap({VK_F1 + 10, 0x57, false, 0x00});
    expected.tap({VK_F1 + 11, 0x58, false, 0x00});
    expected.tap({VK_ESCAPE, 0x01, false, 0x00});
    // xdotool lets go of the modifier before the key.
    expected.press({VK_SHIFT, 0x2A, false, 0x04});
    expected.press({'A', 0x1E, false, 0x04});
    expected.release({VK_SHIFT, 0x2A, false, 0x04});
    expected.release({'A', 0x1E, false, 0x00});
    expected.press({VK_CONTROL, 0x1D, false, 0x02});
    expected.press({VK_CANCEL, 0x46, true, 0x08}); // Ctrl+Pause is Break, without the Ctrl bit
    expected.release({VK_CONTROL, 0x1D, false, 0x02});
    expected.release({VK_PAUSE, 0x45, false, 0x00}); // Ctrl is up again: plain Pause
    // Shift with the keypad: the navigation key, and nothing learnt about Num
    // Lock.
    expected.press({VK_SHIFT, 0x2A, false, 0x04});
    expected.press({VK_HOME, 0x47, false, 0x04});
    expected.release({VK_SHIFT, 0x2A, false, 0x04});
    expected.release({VK_HOME, 0x47, false, 0x00});
    expected.tap({VK_NUMLOCK, 0x45, true, 0x08}, true);

    // Num Lock is on now: the same keypad keys give digits.
    ASSERT_NO_FATAL_FAILURE(
        xdotool({"key", "--delay", "20", "KP_Home", "KP_Up", "KP_Begin", "KP_Delete", "KP_Insert",
                 "shift+KP_Home", "Num_Lock", "KP_End"}));
    expected.tap({VK_NUMPAD0 + 7, 0x47, false, 0x00}, true);
    expected.tap({VK_NUMPAD0 + 8, 0x48, false, 0x00}, true);
    expected.tap({VK_NUMPAD0 + 5, 0x4C, false, 0x00}, true);
    expected.tap({VK_DECIMAL, 0x53, false, 0x00}, true);
    expected.tap({VK_NUMPAD0, 0x52, false, 0x00}, true);
    expected.press({VK_SHIFT, 0x2A, false, 0x04}, true);
    expected.press({VK_HOME, 0x47, false, 0x04}, true);
    expected.release({VK_SHIFT, 0x2A, false, 0x04}, true);
    // Shift is up when the key goes up: the release is the digit.
    expected.release({VK_NUMPAD0 + 7, 0x47, false, 0x00}, true);
    expected.tap({VK_NUMLOCK, 0x45, true, 0x08}, false);
    expected.tap({VK_END, 0x4F, false, 0x00}, false);

    // The Appl key held adds its bit to the keys pressed meanwhile.
    ASSERT_NO_FATAL_FAILURE(xdotool({"keydown", "Menu", "key", "F1", "keyup", "Menu"}));
    expected.press({VK_APPS, 0x5D, true, 0x08});
    expected.tap({VK_F1, 0x3B, false, 0x40});
    expected.release({VK_APPS, 0x5D, true, 0x08});

    QStringList received = readLines("KEY ", expected.lines.size());
    receiver.process->closeWriteChannel();
    EXPECT_TRUE(receiver.process->waitForFinished(10000));
    received += readLines("KEY ", 1000); // nothing more is expected

    for (qsizetype i = 0; i < std::max(received.size(), expected.lines.size()); ++i) {
        EXPECT_EQ(received.value(i).toStdString(), expected.lines.value(i).toStdString())
            << "key event " << i;
    }
}

} // namespace
} // namespace platform
