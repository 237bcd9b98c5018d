// Runs GoogleTest inside a Qt application, so sockets, timers and message windows work as in the
// programs. Tests never open a real window: the platform is offscreen unless the caller chose one.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/MessageBox.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private runtime folder for each test (CTest runs each in a process of its own): the
    // programs' shared objects there (WinHLLAPI's session records and lock, the instance lock)
    // are that test's alone, whatever runs beside it. A test program that a test starts as its
    // helper keeps the folder it is given.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("TEST_PRIVATE_RUNTIME") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("TEST_PRIVATE_RUNTIME", "1");
    }
    QApplication app(argc, argv);
    // A test that forgets to script its message boxes fails instead of waiting on a modal window.
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return platform::defaultAnswer(request.style);
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
