#include "ResultadosAnalisis.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>
#include <cstring>
#include <vector>

namespace {

// A 24-bit uncompressed bitmap, as the tools write them, shrunk straight from
// the file's rows: each pixel of the result is the mean of the pixels that
// fall in it. Qt would first unpack the whole picture (a quarter of a second
// for 4096 x 4096); this reads it once. Nothing when the file is not such a
// bitmap or does not shrink to `destino`.
std::optional<QImage> ReducirBmp(const QString& ruta, QSize destino)
{
    QFile fichero(ruta);
    if (!fichero.open(QIODevice::ReadOnly) || fichero.size() < 54)
        return std::nullopt;
    const qint64 longitud = fichero.size();
    const uchar* datos = fichero.map(0, longitud);
    if (!datos)
        return std::nullopt;
    const auto u16 = [datos](int o) { return quint32(datos[o]) | quint32(datos[o + 1]) << 8; };
    const auto u32 = [&u16](int o) { return u16(o) | u16(o + 2) << 16; };
    const qint64 inicio = u32(10);
    const qint64 ancho = qint32(u32(18));
    const qint64 altoFirmado = qint32(u32(22));
    const qint64 alto = altoFirmado < 0 ? -altoFirmado : altoFirmado;
    if (datos[0] != 'B' || datos[1] != 'M' || u32(14) < 40 || u16(26) != 1 || u16(28) != 24 || u32(30) != 0 ||
        ancho <= 0 || alto <= 0 || ancho > 65536 || alto > 65536)
        return std::nullopt;
    const qint64 paso = (ancho * 3 + 3) / 4 * 4;
    if (inicio < 54 || inicio + paso * alto > longitud)
        return std::nullopt;
    const int dw = destino.width(), dh = destino.height();
    if (dw <= 0 || dh <= 0 || dw > ancho || dh > alto)
        return std::nullopt;

    std::vector<int> columna(static_cast<size_t>(ancho));  // the result's column of each column
    std::vector<quint32> porColumna(static_cast<size_t>(dw), 0);
    for (qint64 x = 0; x < ancho; ++x) {
        columna[x] = static_cast<int>(x * dw / ancho);
        ++porColumna[columna[x]];
    }
    QImage r(destino, QImage::Format_RGB32);
    std::vector<quint64> suma(static_cast<size_t>(dw) * 3);
    for (int fy = 0; fy < dh; ++fy) {
        const qint64 y0 = fy * alto / dh, y1 = std::max(y0 + 1, (fy + 1) * alto / dh);
        std::fill(suma.begin(), suma.end(), 0);
        for (qint64 y = y0; y < y1; ++y) {
            // Bottom-up unless the height is negative.
            const uchar* p = datos + inicio + paso * (altoFirmado < 0 ? y : alto - 1 - y);
            for (qint64 x = 0; x < ancho; ++x, p += 3) {
                quint64* s = &suma[static_cast<size_t>(columna[x]) * 3];
                s[0] += p[0];
                s[1] += p[1];
                s[2] += p[2];
            }
        }
        auto* fila = reinterpret_cast<QRgb*>(r.scanLine(fy));
        for (int fx = 0; fx < dw; ++fx) {
            const quint64 n = quint64(porColumna[fx]) * quint64(y1 - y0);
            const quint64* s = &suma[static_cast<size_t>(fx) * 3];
            fila[fx] = qRgb(int((s[2] + n / 2) / n), int((s[1] + n / 2) / n), int((s[0] + n / 2) / n));
        }
    }
    return r;
}

struct Lectura {
    QString ruta;
    QImage imagen;
    QString causa;
};

// Reads a picture straight into the size it is shown at: smoothly when it
// shrinks (a bitmap by the mean of its pixels, a JPEG decoded at a fraction of
// its size), pixel by pixel when it grows, so that the blocks of a small
// picture stay sharp.
void LeerEscalada(Lectura& l, QSize tamano, QSize destino)
{
    if (destino.width() < tamano.width())
        if (std::optional<QImage> reducida = ReducirBmp(l.ruta, destino)) {
            l.imagen = *reducida;
            return;
        }
    QImageReader lector(l.ruta);
    lector.setDecideFormatFromContent(true);
    const bool reduce = destino.width() < tamano.width();
    if (reduce)
        lector.setScaledSize(destino);
    l.imagen = lector.read();
    if (l.imagen.isNull()) {
        l.causa = QStringLiteral("no se puede leer la imagen \"%1\": %2").arg(l.ruta, lector.errorString());
        return;
    }
    if (l.imagen.size() != destino)
        l.imagen = l.imagen.scaled(destino, Qt::IgnoreAspectRatio,
                                   reduce ? Qt::SmoothTransformation : Qt::FastTransformation);
}

} // namespace

double FactorDiferencia(const QByteArray& resumen)
{
    static const QRegularExpression factor(QStringLiteral("multiplicada por ([0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch m = factor.match(QString::fromUtf8(resumen));
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

std::optional<ResultadosAnalisis> LeerResultadosAnalisis(const FicherosAnalisis& ficheros, const QByteArray& resumen,
                                                         QSize caja, QString* error)
{
    const auto fallo = [error](const QString& causa) {
        if (error)
            *error = causa;
        return std::nullopt;
    };
    ResultadosAnalisis r;
    QFile csv(ficheros.csv);
    if (!csv.open(QIODevice::ReadOnly))
        return fallo(QStringLiteral("no se puede leer la tabla \"%1\": %2").arg(ficheros.csv, csv.errorString()));
    r.csv = csv.readAll();
    QString causa;
    std::optional<TablaAnalisis> tabla = LeerTablaAnalisis(r.csv, &causa);
    if (!tabla)
        return fallo(QStringLiteral("la tabla \"%1\" no es la del análisis: %2").arg(ficheros.csv, causa));
    r.tabla = std::move(*tabla);
    r.factor = FactorDiferencia(resumen);

    // All three are of the size the tool checked; the difference's header says it.
    r.tamano = QImageReader(ficheros.diferencia).size();
    if (r.tamano.isEmpty())
        return fallo(QStringLiteral("no se puede leer la imagen \"%1\"").arg(ficheros.diferencia));
    const QSize destino = r.tamano.scaled(caja, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QList<Lectura> lecturas = {{ficheros.original, {}, {}}, {ficheros.diferencia, {}, {}}, {ficheros.mapa, {}, {}}};
    QtConcurrent::blockingMap(lecturas, [&](Lectura& l) { LeerEscalada(l, r.tamano, destino); });
    for (qsizetype i = 1; i < lecturas.size(); ++i)
        if (lecturas[i].imagen.isNull())
            return fallo(lecturas[i].causa);
    r.original = lecturas[0].imagen;
    r.causaOriginal = lecturas[0].causa;
    r.diferencia = lecturas[1].imagen;
    r.mapa = lecturas[2].imagen;
    return r;
}
