// Writes the program's icon, as the window draws it, as PNG files in the sizes of the desktop's
// icon theme (DIR/NxN/apps/brenvolada.png), for installing. Run at build time.
//   brenvolada-icons DIR

#include "window/MainWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brenvolada-icons DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QIcon icon = brv::programIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(dir) || !icon.pixmap(size, size).save(dir + QStringLiteral("/brenvolada.png"))) {
            std::fprintf(stderr, "brenvolada-icons: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
