#include <QApplication>
#include <QLabel>

// Placeholder until the main window exists.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label("Pivora 2.0.1 — the main window is not built yet.");
    label.setWindowTitle("Pivora");
    label.resize(651, 381);
    label.show();
    return app.exec();
}
