// The least a Qt widget program does to show a window: an application object, a main window with
// one label, shown. The start-up benchmark measures it beside xterm and Termora, so that the
// report shows how far Qt itself is from xterm and how far Termora is from a bare Qt window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Welcome to the start-up benchmark.")));
    window.resize(640, 400);
    window.show();
    return app.exec();
}
