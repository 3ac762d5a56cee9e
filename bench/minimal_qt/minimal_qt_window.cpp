// The reference of the start-up benchmark: the least a Qt Widgets program does to show one window, linked
// against Qt Widgets alone. minimal_qt_window WIDTH HEIGHT shows a window of that outer size until killed.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 3)
        return 2;
    QMainWindow window;
    window.setCentralWidget(new QLabel("Tunedeck"));
    window.resize(QString(argv[1]).toInt(), QString(argv[2]).toInt());
    window.show();
    return application.exec();
}
