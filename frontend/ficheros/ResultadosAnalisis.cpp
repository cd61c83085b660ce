/*
 * Loads what one analysis run left and draws a copy's block states over a picture.
 * LeerResultadosAnalisis drives the reading: the table, the factor and the true picture size
 * first, then the three pictures scaled in parallel by LeerEscalada, then the block states if a
 * file was named. A failure ends it with a cause, except that the original picture may be lacking.
 * LeerBloquesAnalisis keeps the text and stores offsets into it after checking each line's length
 * and letters, and DibujarMapaCopia relies on those checks.
 */
#include "ResultadosAnalisis.h"

#include "Bmp24.h"
#include <QFile>
#include <QPainter>
#include <QImageReader>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>
#include <array>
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
    // Shrinking is judged by the width alone. If the bitmap reduction gives nothing, the general
    // reader below takes over.
    if (destino.width() < tamano.width())
        if (std::optional<QImage> reducida = ReducirBmp24(l.ruta, destino)) {
            l.imagen = *reducida;
            return;
        }
    QImageReader lector(l.ruta);
    lector.setDecideFormatFromContent(true);
    const bool reduce = destino.width() < tamano.width();
    // The reader must know the size before read(); a picture that grows is read at its own size
    // and enlarged further down.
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

std::optional<BloquesAnalisis> LeerBloquesAnalisis(QByteArray texto, QString* error)
{
    const auto fallo = [error](qsizetype linea, const QString& causa) {
        if (error)
            *error = QStringLiteral("línea %1: %2").arg(linea).arg(causa);
        return std::nullopt;
    };
    BloquesAnalisis b;
    static const QRegularExpression rejilla(
        QStringLiteral("^bloques_por_fila=([0-9]{1,6}),bloques_por_columna=([0-9]{1,6}),transformada=inversa$"));
    qsizetype fin = texto.indexOf('\n');
    const QRegularExpressionMatch m = rejilla.match(QString::fromLatin1(texto.left(fin < 0 ? 0 : fin)));
    if (!m.hasMatch())
        return fallo(1, QStringLiteral("se espera bloques_por_fila=C,bloques_por_columna=F,transformada=inversa"));
    b.porFila = m.captured(1).toInt();
    b.porColumna = m.captured(2).toInt();
    // Widened before multiplying, as the product of two six-digit numbers can pass the range of an
    // int.
    const qsizetype bloques = qsizetype{b.porFila} * b.porColumna;
    if (bloques <= 0)
        return fallo(1, QStringLiteral("una rejilla sin bloques"));
    qsizetype inicio = fin + 1;
    fin = texto.indexOf('\n', inicio);
    if (fin < 0 || QByteArrayView(texto).sliced(inicio, fin - inicio) != "ataque,parametro,registro,alfa,estados")
        return fallo(2, QStringLiteral("se espera ataque,parametro,registro,alfa,estados"));
    // n is the line number for messages. A line feed at the very end starts no further line, and
    // the last line may lack one; a blank line in between fails for want of fields.
    for (qsizetype n = 3; (inicio = fin + 1) < texto.size(); ++n) {
        fin = texto.indexOf('\n', inicio);
        if (fin < 0)
            fin = texto.size();
        // Four keys, then the states: the keys hold no comma.
        BloquesAnalisis::Copia copia;
        qsizetype campo = inicio;
        QString* claves[4] = {&copia.ataque, &copia.parametro, &copia.registro, &copia.alfa};
        for (QString* clave : claves) {
            // The search runs over the whole text, so a comma found at or past fin belongs to a
            // later line and this one is short of fields.
            const qsizetype coma = texto.indexOf(',', campo);
            if (coma < 0 || coma >= fin)
                return fallo(n, QStringLiteral("faltan campos"));
            *clave = QString::fromUtf8(texto.constData() + campo, coma - campo);
            campo = coma + 1;
        }
        // An offset, not a pointer, so it still holds once the text is moved into the result.
        copia.inicio = campo;
        const QByteArrayView estados = QByteArrayView(texto).sliced(campo, fin - campo);
        // Estados(i) cuts porFila x porColumna characters from inicio without looking for the line
        // end, so the count must be exact: a 64 x 48 grid needs 3072.
        if (estados.size() != bloques)
            return fallo(n, QStringLiteral("%1 estados de bloque en lugar de %2").arg(estados.size()).arg(bloques));
        // Some 250,000 blocks a line at 4096 x 4096: one look-up each.
        static const auto validos = [] {
            std::array<bool, 256> v{};
            for (const unsigned char e : {'d', 'n', 'i', 'x'})
                v[e] = true;
            return v;
        }();
        // There is no early exit, which keeps the loop free of branches. Without the cast, a byte
        // above 127 would give a negative index where char is signed.
        bool bien = true;
        for (const char e : estados)
            bien &= validos[static_cast<unsigned char>(e)];
        if (!bien)
            return fallo(n, QStringLiteral("un estado de bloque que no es d, n, i ni x"));
        b.copias << copia;
    }
    b.texto = std::move(texto);
    return b;
}

QRgb ColorEstadoBloque(char estado)
{
    switch (estado) {
    case 'd':
        return qRgb(0, 114, 178);  // blue
    case 'n':
        return qRgb(230, 159, 0);  // orange
    case 'i':
        return qRgb(128, 128, 128);  // grey
    default:
        return qRgb(204, 121, 167);  // reddish purple: not covered
    }
}

QImage DibujarMapaCopia(const QImage& fondo, QSize tamano, const BloquesAnalisis& bloques, qsizetype i)
{
    // One pixel per block, blown up without smoothing over the blocks' area
    // (the grid may pass the picture's right and bottom edges).
    QImage estados(bloques.porFila, bloques.porColumna, QImage::Format_RGB32);
    const QByteArrayView e = bloques.Estados(i);
    for (int y = 0; y < bloques.porColumna; ++y) {
        auto* fila = reinterpret_cast<QRgb*>(estados.scanLine(y));
        for (int x = 0; x < bloques.porFila; ++x)
            fila[x] = ColorEstadoBloque(e[qsizetype{y} * bloques.porFila + x]);
    }
    QImage mapa = fondo.convertToFormat(QImage::Format_RGB32);
    // One scale per axis, from picture pixels to pixels of fondo, since rounding can make them
    // differ. A picture 512 wide shown at 256 gives sx = 0.5, and its 64 blocks of 8 pixels span
    // 64 x 8 x 0.5 = 256. max avoids a division by zero.
    const double sx = static_cast<double>(mapa.width()) / std::max(1, tamano.width());
    const double sy = static_cast<double>(mapa.height()) / std::max(1, tamano.height());
    QPainter p(&mapa);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setOpacity(0.5);
    p.drawImage(QRectF(0, 0, 8.0 * bloques.porFila * sx, 8.0 * bloques.porColumna * sy), estados);
    p.end();
    return mapa;
}

double FactorDiferencia(const QByteArray& resumen)
{
    // The fraction needs digits after its point, so a full stop closing the sentence is left out:
    // "multiplicada por 11.55." gives 11.55.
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
    // A very long picture can round to nothing: 4000 x 2 in a box of 800 x 600 becomes 800 x 0,
    // which expandedTo makes 800 x 1.
    const QSize destino = r.tamano.scaled(caja, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QList<Lectura> lecturas = {{ficheros.original, {}, {}}, {ficheros.diferencia, {}, {}}, {ficheros.mapa, {}, {}}};
    // Each call writes only its own element, and blockingMap returns after the last one, so the
    // captured locals outlive the work.
    QtConcurrent::blockingMap(lecturas, [&](Lectura& l) { LeerEscalada(l, r.tamano, destino); });
    // Starts at 1 to pass over the original, whose failure goes into causaOriginal instead.
    for (qsizetype i = 1; i < lecturas.size(); ++i)
        if (lecturas[i].imagen.isNull())
            return fallo(lecturas[i].causa);
    r.original = lecturas[0].imagen;
    r.causaOriginal = lecturas[0].causa;
    r.diferencia = lecturas[1].imagen;
    r.mapa = lecturas[2].imagen;
    if (!ficheros.bloques.isEmpty()) {
        QFile f(ficheros.bloques);
        if (!f.open(QIODevice::ReadOnly))
            return fallo(QStringLiteral("no se puede leer \"%1\": %2").arg(ficheros.bloques, f.errorString()));
        std::optional<BloquesAnalisis> b = LeerBloquesAnalisis(f.readAll(), &causa);
        if (!b)
            return fallo(QStringLiteral("\"%1\" no es el fichero de los bloques: %2").arg(ficheros.bloques, causa));
        // Shared and const, so copies of the result use the same states. With no file named the
        // pointer stays null.
        r.bloques = std::make_shared<const BloquesAnalisis>(std::move(*b));
    }
    return r;
}
