// scaleicon: writes a picture enlarged by a whole factor as PNG, each of its
// pixels a sharp square block (nearest neighbour, no smoothing), its
// transparency kept. Builds the program's PNG icons from its XPM drawings.
//
//   pocitko-scaleicon INPUT FACTOR OUTPUT.png

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pocitko-scaleicon INPUT FACTOR OUTPUT.png\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    bool ok = false;
    const int factor = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (picture.isNull() || !ok || factor < 1 || factor > 64) {
        std::fprintf(stderr, "pocitko-scaleicon: cannot read %s, or %s is no factor from 1 to 64\n", argv[1], argv[2]);
        return 1;
    }
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage large(source.width() * factor, source.height() * factor, QImage::Format_ARGB32);
    for (int y = 0; y < large.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(source.constScanLine(y / factor));
        QRgb *to = reinterpret_cast<QRgb *>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            to[x] = from[x / factor];
    }
    if (!large.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "pocitko-scaleicon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
