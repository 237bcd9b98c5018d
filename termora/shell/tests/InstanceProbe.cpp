// A second Termora instance for the instance tests. It starts the application object with its
// own arguments and reports on standard output: "started <serial>" and then "opened <session>"
// for each command line handed over to it, or "ended" when start-up ended; "shown" when its window
// was hidden (started with /Hidden) and another instance brought it up. It runs until it is
// killed, at most a minute.

#include "common/CommonStrings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "termora/model/StoreStrings.h"
#include "termora/shell/AppMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/TermoraStrings.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void report(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class ProbeFrame : public AppMainFrame
{
public:
    QWidget* Window() override { return &m_window; }
    void SetMessageText(const QString&) override {}
    void UpdateMacroMenus() override {}
    void UpdateScriptMenus() override {}
    void OpenCommandLine(const TermoraCommandLine& commandLine) override
    {
        report(QStringLiteral("opened ") + commandLine.session);
    }

private:
    QWidget m_window;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InstallTermoraStringTables();
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest& request) {
        report(QStringLiteral("box ") + request.text);
        return platform::defaultAnswer(request.style);
    });

    CTermoraApp termora;
    QWidget* window = nullptr;
    const int running = termora.InitInstance(
        QApplication::arguments(), [&window](CTermoraApp&) -> std::unique_ptr<AppMainFrame> {
            auto frame = std::make_unique<ProbeFrame>();
            window = frame->Window();
            return frame;
        });
    if (running == 0) {
        report(QStringLiteral("ended"));
        return 3;
    }
    report(QStringLiteral("started %1").arg(termora.GetInstanceSerial()));
    QTimer shownCheck;
    bool wasVisible = window && window->isVisible();
    QObject::connect(&shownCheck, &QTimer::timeout, [window, &wasVisible] {
        if (!wasVisible && window->isVisible())
            report(QStringLiteral("shown"));
        wasVisible = window->isVisible();
    });
    if (window)
        shownCheck.start(20);
    QTimer::singleShot(60000, &application, &QCoreApplication::quit);
    return application.exec();
}
