// Runs GoogleTest inside a Qt application, so sockets, timers and message windows work as in the
// programs. Tests never open a real window: the platform is offscreen unless the caller chose one.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/MessageBox.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A test that forgets to script its message boxes fails instead of waiting on a modal window.
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return platform::defaultAnswer(request.style);
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
