/*
 * Reads uncompressed 24-bit bitmaps row by row, to show their top-left part or to shrink them. The
 * constructor of FicheroBmp24 checks the header once and keeps the layout; LeerFila relies on it
 * to find any row with a seek. The two functions below check Valido() first, then ask for rows
 * from the top and turn blue, green, red bytes into Qt pixels.
 */
#include "Bmp24.h"

#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <vector>

FicheroBmp24::FicheroBmp24(const QString& ruta) : fichero_(ruta)
{
    if (!fichero_.open(QIODevice::ReadOnly))
        return;
    const QByteArray c = fichero_.read(54);
    if (c.size() < 54 || !c.startsWith("BM"))
        return;
    const auto u16 = [&c](int i) { return qFromLittleEndian<quint16>(c.constData() + i); };
    const auto u32 = [&c](int i) { return qFromLittleEndian<quint32>(c.constData() + i); };
    const auto i32 = [&c](int i) { return qFromLittleEndian<qint32>(c.constData() + i); };
    // Held in 64 bits so that neither the sign change of the height nor the products below
    // overflow.
    const qint64 desplazamiento = u32(10), cabecera = u32(14), ancho = i32(18), altoCabecera = i32(22);
    if (cabecera < 40 || u16(26) != 1 || u16(28) != 24 || u32(30) != 0 || ancho <= 0 || altoCabecera == 0)
        return;
    // Rows are stored bottom-up, or top-down when the height is negative.
    const qint64 alto = qAbs(altoCabecera);
    // Rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels and gives
    // 18 / 4 * 4 = 16.
    const qint64 paso = (ancho * 3 + 3) / 4 * 4;
    // The size limits are tested before the product, which they keep far within 64 bits; they also
    // make the casts to int below exact.
    if (ancho > 1 << 20 || alto > 1 << 20 || desplazamiento < 14 + cabecera ||
        fichero_.size() < desplazamiento + paso * alto)
        return;
    tamano_ = QSize(static_cast<int>(ancho), static_cast<int>(alto));
    desplazamiento_ = desplazamiento;
    paso_ = paso;
    deArribaAbajo_ = altoCabecera < 0;
    valido_ = true;
}

bool FicheroBmp24::LeerFila(int y, char* destino, qint64 bytes)
{
    if (!valido_ || y < 0 || y >= tamano_.height() || bytes < 0 || bytes > paso_)
        return false;
    // In a bottom-up file of height 10, row 0 is the stored row 9.
    const qint64 enFichero = deArribaAbajo_ ? y : tamano_.height() - 1 - y;
    return fichero_.seek(desplazamiento_ + enFichero * paso_) && fichero_.read(destino, bytes) == bytes;
}

std::optional<QImage> LeerParteBmp24(const QString& ruta, QSize hasta, QSize* entera)
{
    FicheroBmp24 bmp(ruta);
    if (!bmp.Valido())
        return std::nullopt;
    const QSize parte = hasta.isEmpty() ? bmp.Tamano() : bmp.Tamano().boundedTo(hasta);
    const int w = parte.width(), h = parte.height();
    // Beyond Qt's own limit, Qt's reader says no.
    const qint64 limite = qint64(QImageReader::allocationLimit()) << 20;
    // The limit is given in megabytes, and 0 means none; the result takes four bytes per pixel.
    if (limite > 0 && qint64(w) * h * 4 > limite)
        return std::nullopt;
    QImage vista(w, h, QImage::Format_RGB32);
    if (vista.isNull())
        return std::nullopt;
    QByteArray fila(qsizetype(w) * 3, Qt::Uninitialized);
    for (int y = 0; y < h; ++y) {
        if (!bmp.LeerFila(y, fila.data(), fila.size()))
            return std::nullopt;
        const auto* bgr = reinterpret_cast<const uchar*>(fila.constData());
        auto* destino = reinterpret_cast<QRgb*>(vista.scanLine(y));
        for (int x = 0; x < w; ++x, bgr += 3)
            destino[x] = qRgb(bgr[2], bgr[1], bgr[0]);
    }
    // Set only on success; the earlier returns leave the caller's value as it was.
    if (entera)
        *entera = bmp.Tamano();
    return vista;
}

std::optional<QImage> ReducirBmp24(const QString& ruta, QSize destino)
{
    FicheroBmp24 bmp(ruta);
    if (!bmp.Valido())
        return std::nullopt;
    const qint64 ancho = bmp.Tamano().width(), alto = bmp.Tamano().height();
    const int dw = destino.width(), dh = destino.height();
    // Without enlargement every result pixel gets at least one column and one row, so the division
    // below never has a zero count.
    if (dw <= 0 || dh <= 0 || dw > ancho || dh > alto)
        return std::nullopt;

    std::vector<int> columna(static_cast<size_t>(ancho));  // the result's column of each column
    std::vector<quint32> porColumna(static_cast<size_t>(dw), 0);
    for (qint64 x = 0; x < ancho; ++x) {
        // With 5 columns shrunk to 2, columns 0 to 2 go to 0 and columns 3 and 4 to 1, so the
        // counts are 3 and 2.
        columna[x] = static_cast<int>(x * dw / ancho);
        ++porColumna[columna[x]];
    }
    QImage r(destino, QImage::Format_RGB32);
    std::vector<quint64> suma(static_cast<size_t>(dw) * 3);
    std::vector<char> fila(static_cast<size_t>(ancho) * 3);
    for (int fy = 0; fy < dh; ++fy) {
        // The bands meet without gaps or overlap: 5 rows shrunk to 2 give rows 0 and 1, then 2 to
        // 4.
        const qint64 y0 = fy * alto / dh, y1 = std::max(y0 + 1, (fy + 1) * alto / dh);
        std::fill(suma.begin(), suma.end(), 0);
        for (qint64 y = y0; y < y1; ++y) {
            if (!bmp.LeerFila(static_cast<int>(y), fila.data(), static_cast<qint64>(fila.size())))
                return std::nullopt;
            const auto* p = reinterpret_cast<const uchar*>(fila.data());
            for (qint64 x = 0; x < ancho; ++x, p += 3) {
                quint64* s = &suma[static_cast<size_t>(columna[x]) * 3];
                s[0] += p[0];
                s[1] += p[1];
                s[2] += p[2];
            }
        }
        auto* salida = reinterpret_cast<QRgb*>(r.scanLine(fy));
        for (int fx = 0; fx < dw; ++fx) {
            const quint64 n = quint64(porColumna[fx]) * quint64(y1 - y0);
            const quint64* s = &suma[static_cast<size_t>(fx) * 3];
            // Adding n / 2 rounds to the nearest value: a sum of 7 over 2 pixels gives 4.
            salida[fx] = qRgb(int((s[2] + n / 2) / n), int((s[1] + n / 2) / n), int((s[0] + n / 2) / n));
        }
    }
    return r;
}
