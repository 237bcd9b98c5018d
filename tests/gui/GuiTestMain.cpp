// The window tests' own main: a virtual X server is started before the Qt application, so the
// application runs on the xcb platform with real windows, real key events and a screen whose
// pixels can be read. Without Xvfb the program still runs (offscreen) and every test skips.
#include "platform/MessageBox.h"
#include "tests/gui/XvfbServer.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    // Listing the tests (CTest does it to find them) needs no display.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;

    XvfbServer server;
    // A private runtime folder for the application (Qt asks for one with mode 0700).
    QTemporaryDir runtime;
    if (runtime.isValid()) {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    if (!listing && !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        // The test reports a server that did not start; here it only decides the platform.
        if (server.start(1024, 768)) {
            qputenv("DISPLAY", server.display().toLocal8Bit());
            qputenv("QT_QPA_PLATFORM", "xcb");
            qunsetenv("WAYLAND_DISPLAY");
        }
        XvfbServer::setCurrent(&server);
    }
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("xcb"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    int result = 0;
    {
        QApplication app(argc, argv);
        // The tests close windows and go on: the last one closed does not end the program.
        QApplication::setQuitOnLastWindowClosed(false);
        // A test that does not script its message boxes fails instead of waiting on a modal window.
        platform::setMessageBoxHandler([](const platform::MessageBoxRequest& request) {
            ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
            return platform::defaultAnswer(request.style);
        });
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // The X server goes after the application has closed its connection.
    XvfbServer::setCurrent(nullptr);
    server.stop();
    return result;
}
