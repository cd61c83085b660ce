// Uncompressed 24-bit bitmaps, as the tools write them, read a row at a time
// straight from the file: a picture box reads only the rows and bytes of the
// part it shows, the analysis window shrinks whole pictures from their rows.
// Qt's reader would first unpack the whole picture (a quarter of a second and
// 64 MB for 4096 x 4096). Each returns nothing for a file of another kind or
// an inconsistent one, which Qt's reader then reads or explains.
#pragma once

#include <QFile>
#include <QImage>
#include <QSize>
#include <optional>

// The top-left part of the picture (at most `hasta`, all of it when empty),
// and in `entera` the whole picture's size. Nothing either beyond Qt's own
// allocation limit, as Qt's reader would say.
std::optional<QImage> LeerParteBmp24(const QString& ruta, QSize hasta, QSize* entera);

// The picture shrunk to `destino`, each pixel the mean of the pixels that fall
// in it. Nothing when it does not shrink (a `destino` larger either way).
std::optional<QImage> ReducirBmp24(const QString& ruta, QSize destino);

// Such a bitmap's header, and its rows.
class FicheroBmp24 {
public:
    // Opens the file and reads its header; Valido() says whether it is such a
    // bitmap and holds every row its header promises.
    explicit FicheroBmp24(const QString& ruta);
    bool Valido() const { return valido_; }
    QSize Tamano() const { return tamano_; }
    // The first `bytes` bytes (blue, green, red for each pixel) of row y,
    // counted from the top whichever way the file stores its rows; false when
    // the file cannot be read there.
    bool LeerFila(int y, char* destino, qint64 bytes);

private:
    QFile fichero_;
    bool valido_ = false;
    QSize tamano_;
    qint64 desplazamiento_ = 0;   // of the pixels
    qint64 paso_ = 0;             // bytes of a row, padding included
    bool deArribaAbajo_ = false;  // a negative height: top row first
};
