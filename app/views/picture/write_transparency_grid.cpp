// Writes the checkerboard image into the installation at build time.
#include "transparency_grid.h"

#include <QImageWriter>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "png");
    if (!writer.write(qrw::generatedTransparencyGrid())) {
        std::fprintf(stderr, "writing %s failed: %s\n", argv[1], qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
