#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel placeholder(QStringLiteral("ZelPrintDemo " ZEL_VERSION));
    placeholder.show();
    return app.exec();
}
