/*
 * Turns the analysis CSV into checked rows, answers lookups over them and words a row for display.
 * LeerTablaAnalisis maps header names to field positions, then passes each data line through
 * LeerFila and LeerAnadidas; the first cause either returns ends the reading, so a caller gets a
 * whole table or none. LeerFila must run first, because its field count check is what lets
 * LeerAnadidas index the line. The lookups hand out pointers into filas.
 */
#include "TablaAnalisis.h"

#include "Veredictos.h"
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

// LeerFila addresses fields by their position in this list (3 is bytes, 14 is veredicto), so a
// name moved or inserted here shifts the numbers used there.
const QList<QByteArray> kCabecera = {"ataque",     "parametro", "transformada", "bytes",   "psnr",
                                     "psnr_y",     "ssim_y",    "max_dif",      "detectados", "bloques",
                                     "porcentaje", "nulo_media", "nulo_desv",   "z",       "veredicto"};
const QStringList kCompresiones = {"ninguno", "jpeg", "jpeg_sin_perdidas", "jp2"};
const QStringList kTransformadas = {"inversa", "directa"};
const QStringList kRegistros = {"sin_registro", "registrada"};
const QStringList kVeredictos = {"marca presente", "no detectada", "por debajo del azar", "indetectable"};
// The words of tables saved by earlier versions of analiza, and what they are now.
const QList<QPair<QString, QString>> kVeredictosAntiguos = {{"no concluyente", "no detectada"},
                                                           {"sin marca", "indetectable"}};

// Empty text, trailing letters and overflow such as 1e999 give nothing, so a blank field is not
// taken for 0. Only the three exact words yield a value that is not finite.
std::optional<double> Real(const QByteArray& campo)
{
    if (campo == "inf")
        return std::numeric_limits<double>::infinity();
    if (campo == "-inf")
        return -std::numeric_limits<double>::infinity();
    if (campo == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    bool ok = false;
    // QByteArray reads the C locale's point, whatever the user's locale.
    const double v = campo.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Refuses negatives as well as blanks and fractions: "-1", "" and "3.5" all give nothing.
std::optional<qint64> Entero(const QByteArray& campo)
{
    bool ok = false;
    const qint64 v = campo.toLongLong(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}

// Reads one data line into `fila`, each of the 15 columns read from the
// field `indices` names (other columns are not read); returns the cause when
// it is wrong.
QString LeerFila(QList<QByteArray> todos, const QList<qsizetype>& indices, qsizetype columnas, FilaAnalisis& fila)
{
    if (todos.size() != columnas)
        return QStringLiteral("tiene %1 campos y deben ser %2").arg(todos.size()).arg(columnas);
    QList<QByteArray> campos;
    for (const qsizetype i : indices)
        campos << todos[i];
    fila.ataque = QString::fromLatin1(campos[0]);
    if (!kCompresiones.contains(fila.ataque) && !fila.Edicion())
        return QStringLiteral("el ataque \"%1\" no se conoce").arg(QString::fromUtf8(campos[0]));
    fila.parametro = QString::fromLatin1(campos[1]);
    const bool conParametro = fila.ataque == "jpeg" || fila.ataque == "jp2";
    // volteo is also in kFamiliasEdicion, so it goes before the Edicion() branch, where h or v
    // would fail as a number. Its valorParametro stays 0.
    if (fila.ataque == "volteo") {
        if (fila.parametro != "h" && fila.parametro != "v")
            return QStringLiteral("el volteo \"%1\" no es h ni v").arg(QString::fromUtf8(campos[1]));
    } else if (fila.Edicion()) {
        const std::optional<double> p = Real(campos[1]);
        if (!p)
            return QStringLiteral("el parámetro \"%1\" no es un número").arg(QString::fromUtf8(campos[1]));
        fila.valorParametro = *p;
    } else if (conParametro) {
        const std::optional<double> p = Real(campos[1]);
        // The form !(p > 0) refuses nan along with 0 and negatives; p <= 0 would let nan through.
        if (!p || !(*p > 0))
            return QStringLiteral("el parámetro \"%1\" no es un número mayor que 0").arg(QString::fromUtf8(campos[1]));
        fila.valorParametro = *p;
    } else if (!campos[1].isEmpty()) {
        return QStringLiteral("el ataque %1 no lleva parámetro").arg(fila.ataque);
    }
    fila.transformada = QString::fromLatin1(campos[2]);
    if (!kTransformadas.contains(fila.transformada))
        return QStringLiteral("la transformada \"%1\" no se conoce").arg(QString::fromUtf8(campos[2]));
    fila.veredicto = QString::fromLatin1(campos[14]);
    // Done before the check against kVeredictos, which has only the present words.
    for (const auto& [antes, ahora] : kVeredictosAntiguos)
        if (fila.veredicto == antes)
            fila.veredicto = ahora;
    if (!kVeredictos.contains(fila.veredicto) && fila.Comparable())
        return QStringLiteral("el veredicto \"%1\" no se conoce").arg(QString::fromUtf8(campos[14]));
    // A copy not compared has no numbers.
    if (!fila.Comparable()) {
        // This return has to precede the numeric columns, which are blank in such a row and would
        // be refused. The reals become nan, but the integers keep their 0, so ask Comparable()
        // before using them.
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        fila.psnr = fila.psnrY = fila.ssimY = fila.porcentaje = fila.nuloMedia = fila.nuloDesv = fila.z = nan;
        return {};
    }

    // columna is the position in both campos and kCabecera, so one number picks the field and
    // names it in the error.
    struct {
        int columna;
        qint64* destino;
    } const enteros[] = {{3, &fila.bytes}, {7, &fila.maxDif}, {8, &fila.detectados}, {9, &fila.bloques}};
    for (const auto& e : enteros) {
        // An edit is no coded copy: it has no bytes.
        if (e.columna == 3 && campos[3].isEmpty() && fila.Edicion())
            continue;
        const std::optional<qint64> v = Entero(campos[e.columna]);
        if (!v)
            return QStringLiteral("%1 no es un entero: \"%2\"")
                .arg(QString::fromLatin1(kCabecera[e.columna]), QString::fromUtf8(campos[e.columna]));
        *e.destino = *v;
    }
    struct {
        int columna;
        double* destino;
    } const reales[] = {{4, &fila.psnr},        {5, &fila.psnrY},      {6, &fila.ssimY},    {10, &fila.porcentaje},
                        {11, &fila.nuloMedia}, {12, &fila.nuloDesv}, {13, &fila.z}};
    for (const auto& r : reales) {
        const std::optional<double> v = Real(campos[r.columna]);
        if (!v)
            return QStringLiteral("%1 no es un número: \"%2\"")
                .arg(QString::fromLatin1(kCabecera[r.columna]), QString::fromUtf8(campos[r.columna]));
        *r.destino = *v;
    }
    if (fila.detectados > fila.bloques)
        return QStringLiteral("detectados (%1) pasa de bloques (%2)").arg(fila.detectados).arg(fila.bloques);
    return {};
}

// The columns after the first 15: registro, alfa, razon_real, transformacion.
QString LeerAnadidas(const QList<QByteArray>& campos, const QList<qsizetype>& anadidas, FilaAnalisis& fila)
{
    // anadidas holds positions in the raw line, or -1 for a column the header lacks; the field
    // then keeps its default. If the column is there, a blank registro is refused.
    if (anadidas[0] >= 0) {
        fila.registro = QString::fromLatin1(campos[anadidas[0]]);
        if (!kRegistros.contains(fila.registro))
            return QStringLiteral("el registro \"%1\" no se conoce").arg(QString::fromUtf8(campos[anadidas[0]]));
    }
    // Kept and later compared as text: 1 and 1.0 count as two strengths.
    if (anadidas[1] >= 0)
        fila.alfa = QString::fromLatin1(campos[anadidas[1]]);
    // Blank leaves razonReal at nan, which TextoFila skips; a written nan or 0 is an error.
    if (anadidas[2] >= 0 && !campos[anadidas[2]].isEmpty()) {
        const std::optional<double> r = Real(campos[anadidas[2]]);
        if (!r || !(*r > 0))
            return QStringLiteral("razon_real no es un número mayor que 0: \"%1\"")
                .arg(QString::fromUtf8(campos[anadidas[2]]));
        fila.razonReal = *r;
    }
    if (anadidas[3] >= 0)
        fila.transformacion = QString::fromUtf8(campos[anadidas[3]]);
    return {};
}

} // namespace

// A name added here is also accepted by LeerFila as an attack with a numeric parameter. titulo is
// UTF-8, as in Rotación.
const QList<FamiliaEdicion> kFamiliasEdicion = {
    {"ruido", "Ruido"},     {"desenfoque", "Desenfoque"}, {"mediana", "Mediana"},
    {"enfoque", "Enfoque"}, {"brillo", "Brillo"},         {"contraste", "Contraste"},
    {"gamma", "Gamma"},     {"desplazamiento", "Desplazamiento"}, {"recorte", "Recorte"},
    {"escala", "Escala"},   {"rotacion", "Rotación"},     {"volteo", "Volteo"},
    {"filas", "Filas"},
};

bool FilaAnalisis::Edicion() const
{
    for (const FamiliaEdicion& e : kFamiliasEdicion)
        if (ataque == QLatin1String(e.nombre))
            return true;
    return false;
}

// Distinct values in order of first appearance, so the first is filas[0].alfa, the strength Par
// and Ataques use.
QStringList TablaAnalisis::Alfas() const
{
    QStringList r;
    for (const FilaAnalisis& f : filas)
        if (!r.contains(f.alfa))
            r << f.alfa;
    return r;
}

// The pointer looks into filas, so it must not outlive the table or a change to that list. If
// several rows match, the first is returned.
const FilaAnalisis* TablaAnalisis::Par(const QString& transformada) const
{
    const QString alfa = filas.isEmpty() ? QString() : filas[0].alfa;
    for (const FilaAnalisis& f : filas)
        if (f.ataque == "ninguno" && f.transformada == transformada && f.registro == "sin_registro" && f.alfa == alfa)
            return &f;
    return nullptr;
}

// Same strength rule and pointer lifetime as Par. parametro is not compared, so jpeg 50 and jpeg
// 75 both come back; no match gives an empty list.
QList<const FilaAnalisis*> TablaAnalisis::Ataques(const QString& ataque, const QString& transformada,
                                                  const QString& registro) const
{
    const QString alfa = filas.isEmpty() ? QString() : filas[0].alfa;
    QList<const FilaAnalisis*> r;
    for (const FilaAnalisis& f : filas)
        if (f.ataque == ataque && f.transformada == transformada && f.registro == registro && f.alfa == alfa)
            r << &f;
    return r;
}

// Compares text, so parametro "50" does not find a row written "50.0".
const FilaAnalisis* TablaAnalisis::Fila(const QString& ataque, const QString& parametro, const QString& transformada,
                                        const QString& registro, const QString& alfa) const
{
    for (const FilaAnalisis& f : filas)
        if (f.ataque == ataque && f.parametro == parametro && f.transformada == transformada &&
            f.registro == registro && f.alfa == alfa)
            return &f;
    return nullptr;
}

std::optional<TablaAnalisis> LeerTablaAnalisis(const QByteArray& texto, QString* error)
{
    QList<QByteArray> lineas = texto.split('\n');
    // A final newline leaves one empty piece, dropped here. A further blank line stays, counts as
    // a row with one field and fails the count check.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    const auto fallo = [error](qsizetype linea, const QString& causa) {
        if (error)
            *error = QStringLiteral("línea %1: %2").arg(linea).arg(causa);
        return std::nullopt;
    };
    if (lineas.isEmpty())
        return fallo(1, QStringLiteral("el fichero está vacío"));
    // Done before splitting into fields; otherwise a veredicto at the end of the line would carry
    // the \r and match no known word.
    for (QByteArray& l : lineas)
        if (l.endsWith('\r'))
            l.chop(1);
    // The columns are found by name: other columns are allowed and not read.
    const QList<QByteArray> cabecera = lineas[0].split(',');
    // indices[k] is where the k-th name of kCabecera stands in the file: with a header starting
    // z,ataque the entry for ataque is 1 and that for z is 0.
    QList<qsizetype> indices;
    for (const QByteArray& nombre : kCabecera)
        indices << cabecera.indexOf(nombre);
    if (indices.contains(-1))
        return fallo(1, QStringLiteral("no es la cabecera de la tabla del análisis"));
    // Older tables have none of these: every row is a copy as it is.
    QList<qsizetype> anadidas;
    // LeerAnadidas relies on this order, 0 to 3. A missing name stays as -1 and is no error.
    for (const char* nombre : {"registro", "alfa", "razon_real", "transformacion"})
        anadidas << cabecera.indexOf(nombre);
    TablaAnalisis tabla;
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QList<QByteArray> campos = lineas[i].split(',');
        FilaAnalisis fila;
        QString causa = LeerFila(campos, indices, cabecera.size(), fila);
        if (causa.isEmpty())
            causa = LeerAnadidas(campos, anadidas, fila);
        if (!causa.isEmpty())
            return fallo(i + 1, causa);
        tabla.filas << fila;
    }
    // Par looks only at the strength of the first row, so a ninguno row at another strength does
    // not count, and a header alone fails here too. One transform is enough: Par can still return
    // nullptr for the other.
    if (!tabla.Par("inversa") && !tabla.Par("directa"))
        return fallo(lineas.size(), QStringLiteral("falta la fila de la imagen sin atacar (ninguno)"));
    return tabla;
}

// QString::number writes a point and no digit grouping, so one replacement is enough: 1234.5 with
// 2 decimals gives 1234,50.
QString TextoNumero(double valor, int decimales)
{
    if (std::isnan(valor))
        return QStringLiteral("no calculable");
    if (std::isinf(valor))
        return valor > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    // The Spanish decimal comma: these are the windows' own figures.
    return QString::number(valor, 'f', decimales).replace(u'.', u',');
}

QString TextoVeredicto(const QString& veredicto)
{
    return TituloVeredicto(veredicto);
}

// parametro is shown as written, except that an edit's 0.5 becomes 0,5. An attack that fits no
// case reads as the pair.
QString TextoAtaque(const FilaAnalisis& fila)
{
    for (const FamiliaEdicion& e : kFamiliasEdicion)
        if (fila.ataque == QLatin1String(e.nombre))
            return QStringLiteral("%1 %2").arg(QString::fromUtf8(e.titulo), QString(fila.parametro).replace(u'.', u','));
    if (fila.ataque == "jpeg")
        return QStringLiteral("JPEG de calidad %1").arg(fila.parametro);
    if (fila.ataque == "jpeg_sin_perdidas")
        return QStringLiteral("JPEG sin pérdidas");
    if (fila.ataque == "jp2")
        return QStringLiteral("JPEG 2000 de razón %1").arg(fila.parametro);
    return QStringLiteral("Sin ataque");
}

QString TextoFila(const FilaAnalisis& fila)
{
    // What only some rows have: the strength, the registration and the real ratio.
    QString mas;
    // mas is joined after the arg calls, so a % in transformacion is not taken for a marker.
    if (!fila.alfa.isEmpty())
        mas += QStringLiteral("\nFuerza (alfa) %1").arg(QString(fila.alfa).replace(u'.', u','));
    if (fila.registro == "registrada")
        mas += QStringLiteral("\nRegistrada: %1").arg(fila.transformacion.isEmpty() ? QStringLiteral("sin transformación")
                                                                                       : fila.transformacion);
    if (std::isfinite(fila.razonReal) && fila.ataque != "ninguno")
        mas += QStringLiteral("\nRazón real %1").arg(TextoNumero(fila.razonReal, 2));
    if (!fila.Comparable())
        return QStringLiteral("%1, transformada %2\nNo comparable: la copia no tiene el tamaño de la original")
                   .arg(TextoAtaque(fila), fila.transformada) +
               mas;
    // Each arg call fills the lowest markers left: the first takes %1 to %3, the next two %4 and
    // %5, the long one %6 to %12, then %13 and %14. Reordering the calls puts figures under the
    // wrong labels.
    return QStringLiteral("%1, transformada %2\n"
                          "Detección: %3 % (%4 de %5 bloques)\n"
                          "Marcas nunca insertadas: %6 ± %7 %\n"
                          "z = %8: %9\n"
                          "PSNR %10 dB (Y %11 dB), SSIM %12\n"
                          "Diferencia máxima %13%14")
        .arg(TextoAtaque(fila), fila.transformada, TextoNumero(fila.porcentaje, 2))
        .arg(fila.detectados)
        .arg(fila.bloques)
        .arg(TextoNumero(fila.nuloMedia, 2), TextoNumero(fila.nuloDesv, 2), TextoNumero(fila.z, 2),
             fila.veredicto, TextoNumero(fila.psnr, 2), TextoNumero(fila.psnrY, 2), TextoNumero(fila.ssimY, 4))
        .arg(fila.maxDif)
        .arg(fila.Edicion() ? QString() : QStringLiteral("; %1 bytes").arg(fila.bytes)) +
           mas;
}
