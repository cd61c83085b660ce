#include "ResultadosAnalisis.h"

#include "Bmp24.h"
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>
#include <vector>

namespace {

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
        if (std::optional<QImage> reducida = ReducirBmp24(l.ruta, destino)) {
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
