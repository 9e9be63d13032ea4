// The floor for the start-up figures: the least a Qt Widgets program with one
// line edit costs to start, on the same Qt and in the same environment as the
// program it is compared with.

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QLineEdit edit(&window);
    window.show();
    return app.exec();
}
