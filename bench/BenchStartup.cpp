// bench_startup: how long Termora takes from its start to the first painted frame, and how much
// resident memory one idle 3270 session holds.
//
// Offscreen, in one process: the application object starts with a host on the command line (a
// 3270 host of this program's own on 127.0.0.1 that negotiates and sends one screen), and the
// time runs from the application object's construction to the first paint of the terminal view.
// Beside it, in the same run and measured the same way, a plain Qt main window with one widget:
// what showing any window costs at all, and the ratio of the two. Memory: the growth of the
// resident set (VmRSS) from before each window to when it stands idle, the session connected and
// its screen received.
//
// The settings of the run live in temporary folders. It measures and prints; it asserts nothing.
#include "bench/ProcStatus.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/CTermoraView.h"
#include "termora/shell/TermoraStrings.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Notes the time of the first paint of a widget that the test accepts.
class FirstPaint : public QObject
{
public:
    FirstPaint(std::function<bool(QObject*)> accepts, const QElapsedTimer& clock)
        : m_accepts(std::move(accepts)), m_clock(clock)
    {
    }
    qint64 milliseconds = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (milliseconds < 0 && event->type() == QEvent::Paint && m_accepts(watched))
            milliseconds = m_clock.elapsed();
        return false;
    }

private:
    std::function<bool(QObject*)> m_accepts;
    const QElapsedTimer& m_clock;
};

// A 3270 host: asks for the terminal type, agrees END-OF-RECORD and BINARY both ways, and sends
// one screen (an Erase/Write with a protected title field and an input field) once the terminal
// type came.
class SmallHost : public QObject
{
public:
    SmallHost()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            m_socket->write(QByteArray::fromHex("fffd18fffa1801fff0fffd19fffb19fffd00fffb00"));
            connect(m_socket, &QTcpSocket::readyRead, this, [this] {
                m_received += m_socket->readAll();
                if (!screenSent && m_received.contains(QByteArray::fromHex("fffa1800"))) {
                    // Erase/Write, WCC restore, SBA 1,1, SF protected, "TERMORA", SBA 2,1, SF
                    // unprotected, IC, IAC EOR.
                    m_socket->write(QByteArray::fromHex(
                        "f5c31140401d60e3c5d9d4d6d9c111c1501d4013ffef"));
                    screenSent = true;
                }
            });
        });
    }
    quint16 Port() const { return m_server.serverPort(); }
    bool screenSent = false;

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
};

struct Figures
{
    qint64 firstFrameMs = -1;
    long residentGrowthKb = 0;
};

Figures MeasurePlainWindow()
{
    Figures figures;
    const long before = std::max(StatusKilobytes("VmRSS:"), 0L);
    QElapsedTimer clock;
    clock.start();
    FirstPaint watch([](QObject* object) { return object->isWidgetType(); }, clock);
    qApp->installEventFilter(&watch);
    {
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        window.resize(800, 600);
        window.show();
        platform::pumpUntil([&] { return watch.milliseconds >= 0; }, 10000);
        figures.firstFrameMs = watch.milliseconds;
        platform::pumpUntil([] { return false; }, 300);
        figures.residentGrowthKb = std::max(StatusKilobytes("VmRSS:"), 0L) - before;
    }
    qApp->removeEventFilter(&watch);
    return figures;
}

Figures MeasureTermora()
{
    Figures figures;
    SmallHost host;
    const long before = std::max(StatusKilobytes("VmRSS:"), 0L);
    QElapsedTimer clock;
    clock.start();
    // The view paints inside its scroll area's viewport.
    FirstPaint watch(
        [](QObject* object) {
            for (QObject* o = object; o; o = o->parent())
                if (dynamic_cast<CTermoraView*>(o))
                    return true;
            return false;
        },
        clock);
    qApp->installEventFilter(&watch);
    {
        CTermoraApp termora;
        const QStringList arguments = {QStringLiteral("termora"),
                                       QStringLiteral("127.0.0.1:%1").arg(host.Port())};
        if (termora.InitInstance(arguments, &CMainFrame::Create) == 0) {
            std::fprintf(stderr, "Termora did not start\n");
            return figures;
        }
        platform::pumpUntil([&] { return watch.milliseconds >= 0; }, 10000);
        figures.firstFrameMs = watch.milliseconds;
        platform::pumpUntil([&] { return host.screenSent; }, 10000);
        // Idle: the screen painted, nothing more to do.
        platform::pumpUntil([] { return false; }, 300);
        figures.residentGrowthKb = std::max(StatusKilobytes("VmRSS:"), 0L) - before;
        if (!host.screenSent)
            std::fprintf(stderr, "the session did not reach the host's screen\n");
        qApp->removeEventFilter(&watch);
        for (QWidget* window : QApplication::topLevelWidgets())
            window->close();
        platform::pumpUntil([] { return false; }, 200);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                 "XDG_CACHE_HOME"}) {
        const QString folder = home.path() + u'/' + QString::fromLatin1(variable);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, folder.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Termora"));
    InstallTermoraStringTables();
    // Nobody answers boxes here (closing asks whether to end the connected session): yes to all.
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest&) {
        return int(platform::IDYES);
    });

    // The plain window first: whatever Qt loads once (fonts, the platform plug-in) is then loaded
    // for both.
    const Figures plain = MeasurePlainWindow();
    const Figures termora = MeasureTermora();

    std::printf("start-up to the first painted frame (offscreen)\n");
    std::printf("  termora, one 3270 session: %6lld ms\n", static_cast<long long>(termora.firstFrameMs));
    std::printf("  plain Qt main window:      %6lld ms\n", static_cast<long long>(plain.firstFrameMs));
    if (plain.firstFrameMs > 0)
        std::printf("  ratio termora/plain: %.2f\n",
                    double(termora.firstFrameMs) / double(plain.firstFrameMs));
    std::printf("resident memory growth, idle\n");
    std::printf("  termora, one 3270 session: %6ld kB\n", termora.residentGrowthKb);
    std::printf("  plain Qt main window:      %6ld kB\n", plain.residentGrowthKb);
    if (plain.residentGrowthKb > 0)
        std::printf("  ratio termora/plain: %.2f\n",
                    double(termora.residentGrowthKb) / double(plain.residentGrowthKb));
    return 0;
}
