// Process entry of Lumawell.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumawell"));
    QApplication::setApplicationVersion(QStringLiteral(LUMA_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lumawell " LUMA_VERSION));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
