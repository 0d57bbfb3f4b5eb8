#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("CAN-Quarvel");
    QMainWindow window;
    window.setWindowTitle("CAN-Quarvel for Brell-CAN");
    window.show();
    return app.exec();
}
