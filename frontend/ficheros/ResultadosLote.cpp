/*
 * Turns the CSV files of a picture set into summary rows, z values by group and ROC curves.
 * LeerResumenLote and LeerTablaLote both split lines with Campos, find columns by header name,
 * convert figures with Real and stop at the first bad line with a message. The z values are filed
 * under ClaveLote::Texto(), so the clave of a summary row finds its group. CalcularRoc takes such
 * a group and depends on nan values having been left out.
 */
#include "ResultadosLote.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The fields of a CSV line; a field in quotes may hold commas and doubled quotes.
QStringList Campos(const QString& linea)
{
    // comillas is true while inside quotes, where commas are plain text. The line a,"b,""c""",
    // gives three fields: a, then b,"c", then an empty one.
    QStringList r;
    QString campo;
    bool comillas = false;
    for (qsizetype i = 0; i < linea.size(); ++i) {
        const QChar c = linea[i];
        if (comillas) {
            if (c == u'"' && i + 1 < linea.size() && linea[i + 1] == u'"') {
                campo += u'"';
                ++i;
            } else if (c == u'"') {
                comillas = false;
            } else {
                campo += c;
            }
        } else if (c == u'"') {
            comillas = true;
        } else if (c == u',') {
            r << campo;
            campo.clear();
        } else {
            campo += c;
        }
    }
    r << campo;
    return r;
}

// A real number as the tool writes it (a point, inf, -inf, nan); empty is nan.
std::optional<double> Real(const QString& texto)
{
    // An empty optional means text that is no number, which callers report as an error; nan is a
    // valid answer meaning there is no figure.
    if (texto.isEmpty() || texto == QLatin1String("nan") || texto == QLatin1String("-nan"))
        return kNan;
    if (texto == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    if (texto == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = texto.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

QString ClaveLote::Texto() const
{
    return QStringList{alfa, ataque, parametro, transformada, registro}.join(u'|');
}

std::optional<QList<FilaResumenLote>> LeerResumenLote(const QByteArray& texto, QString* error)
{
    // Blank lines are dropped before counting, so the line numbers in messages skip them. error
    // must not be null.
    const QStringList lineas = QString::fromUtf8(texto).split(u'\n', Qt::SkipEmptyParts);
    if (lineas.isEmpty()) {
        *error = QStringLiteral("el resumen está vacío");
        return std::nullopt;
    }
    const QStringList cabecera = Campos(lineas[0]);
    // col[i] will be the column of kNombres[i], and the code below uses these positions as fixed
    // numbers, so reordering the names means changing those too.
    static const char* const kNombres[] = {"alfa", "ataque", "parametro", "transformada", "registro",
                                           "imagenes", "detectadas", "deteccion", "deteccion_inf",
                                           "deteccion_sup", "marcas_nulas", "falsas_alarmas", "falsa_alarma",
                                           "falsa_alarma_inf", "falsa_alarma_sup", "auc", "umbral_1",
                                           "deteccion_1", "sin_medida"};
    QList<qsizetype> col;
    for (const char* n : kNombres) {
        col << cabecera.indexOf(QLatin1String(n));
        if (col.last() < 0) {
            *error = QStringLiteral("al resumen le falta la columna %1").arg(QLatin1String(n));
            return std::nullopt;
        }
    }
    QList<FilaResumenLote> filas;
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QStringList c = Campos(lineas[i]);
        // Equal counts keep every c[col[...]] below in range.
        if (c.size() != cabecera.size()) {
            *error = QStringLiteral("línea %1 del resumen: %2 columnas en lugar de %3")
                         .arg(i + 1)
                         .arg(c.size())
                         .arg(cabecera.size());
            return std::nullopt;
        }
        FilaResumenLote f;
        f.clave = {c[col[0]], c[col[1]], c[col[2]], c[col[3]], c[col[4]]};
        qint64* enteros[] = {&f.imagenes, &f.detectadas};
        for (int k = 0; k < 2; ++k)
            *enteros[k] = c[col[5 + k]].toLongLong();
        f.marcasNulas = c[col[10]].toLongLong();
        f.falsasAlarmas = c[col[11]].toLongLong();
        f.sinMedida = c[col[18]].toLongLong();
        // Slot k takes name 7 + k of kNombres: k = 0 is deteccion, k = 10 is deteccion_1. The two
        // nullptr stand at positions 10 and 11, the counts already read as integers.
        double* reales[] = {&f.deteccion,   &f.deteccionInf,   &f.deteccionSup,   nullptr, nullptr,
                            &f.falsaAlarma, &f.falsaAlarmaInf, &f.falsaAlarmaSup, &f.auc,  &f.umbral1,
                            &f.deteccion1};
        for (int k = 0; k < 11; ++k) {
            if (!reales[k])
                continue;
            // Every figure is set before a row is kept, which matters because these fields have no
            // initial value.
            const std::optional<double> v = Real(c[col[7 + k]]);
            if (!v) {
                *error = QStringLiteral("línea %1 del resumen: \"%2\" no es un número").arg(i + 1).arg(c[col[7 + k]]);
                return std::nullopt;
            }
            *reales[k] = *v;
        }
        filas << f;
    }
    return filas;
}

std::optional<TablaLote> LeerTablaLote(const QString& ruta, QString* error)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no se puede leer \"%1\": %2").arg(ruta, f.errorString());
        return std::nullopt;
    }
    TablaLote t;
    QStringList cabecera;
    qsizetype cImagen = -1, cMarca = -1, cAtaque = -1, cParametro = -1, cTransformada = -1, cZ = -1, cRegistro = -1,
              cAlfa = -1;
    static const QString kOmitida = QStringLiteral(": omitida: ");
    qint64 numero = 0;
    while (!f.atEnd()) {
        const QString linea = QString::fromUtf8(f.readLine()).trimmed();
        // Blank and comment lines count too, so messages give the line's place in the file.
        ++numero;
        if (linea.isEmpty())
            continue;
        if (linea.startsWith(u'#')) {
            // "# imagen 6/120: omitida: f.bmp: cause" adds one to imagenes and "f.bmp: cause" to
            // omitidas; without the marker only the count grows.
            if (linea.startsWith(QLatin1String("# imagen "))) {
                ++t.imagenes;
                if (const qsizetype p = linea.indexOf(kOmitida); p >= 0)
                    t.omitidas << linea.mid(p + kOmitida.size());
            }
            continue;
        }
        const QStringList c = Campos(linea);
        // The first line that is neither blank nor a comment is the header. Campos returns at
        // least one field, so an empty cabecera means none was seen yet.
        if (cabecera.isEmpty()) {
            cabecera = c;
            cImagen = c.indexOf(QLatin1String("imagen"));
            cMarca = c.indexOf(QLatin1String("marca"));
            cAtaque = c.indexOf(QLatin1String("ataque"));
            cParametro = c.indexOf(QLatin1String("parametro"));
            cTransformada = c.indexOf(QLatin1String("transformada"));
            cZ = c.indexOf(QLatin1String("z"));
            cRegistro = c.indexOf(QLatin1String("registro"));
            cAlfa = c.indexOf(QLatin1String("alfa"));
            for (qsizetype k : {cImagen, cMarca, cAtaque, cParametro, cTransformada, cZ, cRegistro, cAlfa}) {
                if (k < 0) {
                    *error = QStringLiteral("\"%1\" no es una tabla de analiza --lote (su cabecera: %2)")
                                 .arg(ruta, linea.left(80));
                    return std::nullopt;
                }
            }
            continue;
        }
        if (c.size() != cabecera.size()) {
            *error = QStringLiteral("línea %1 de \"%2\": %3 columnas en lugar de %4")
                         .arg(numero)
                         .arg(ruta)
                         .arg(c.size())
                         .arg(cabecera.size());
            return std::nullopt;
        }
        if (c[cZ].isEmpty())
            continue;  // a copy not measured
        const std::optional<double> z = Real(c[cZ]);
        if (!z) {
            *error = QStringLiteral("línea %1 de \"%2\": z \"%3\" no es un número").arg(numero).arg(ruta, c[cZ]);
            return std::nullopt;
        }
        // A nan equals nothing, itself included: CalcularRoc would never step past it, and its
        // sort would have no valid order. Infinite values do compare and are kept.
        if (std::isnan(*z))
            continue;
        const ClaveLote clave{c[cAlfa], c[cAtaque], c[cParametro], c[cTransformada], c[cRegistro]};
        // The group is created at its first value, so one with nothing measured is absent. A marca
        // other than propia counts as nula.
        ZLote& g = t.grupos[clave.Texto()];
        (c[cMarca] == QLatin1String("propia") ? g.propias : g.nulas) << *z;
    }
    if (cabecera.isEmpty()) {
        *error = QStringLiteral("\"%1\" no tiene cabecera").arg(ruta);
        return std::nullopt;
    }
    return t;
}

CurvaRoc CalcularRoc(const ZLote& z)
{
    CurvaRoc r;
    const qsizetype n1 = z.propias.size(), n0 = z.nulas.size();
    // The rates divide by both counts, so with either kind lacking the curve stays empty and
    // valida false.
    if (n1 == 0 || n0 == 0)
        return r;
    r.valida = true;
    // Every value with its kind, from the highest z down.
    QList<std::pair<double, bool>> todos;
    for (double v : z.propias)
        todos.append({v, true});
    for (double v : z.nulas)
        todos.append({v, false});
    std::sort(todos.begin(), todos.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<double> nulas = z.nulas;
    std::sort(nulas.begin(), nulas.end(), std::greater<>());
    // Integer division picks a value that at most 1 % of nulas exceed: of 250 the index is 2, so
    // at most 2 (0.8 %) are above it. Under 100 values the index is 0, the highest.
    r.umbral1 = nulas[nulas.size() / 100];
    qint64 tp = 0, fp = 0;
    r.puntos << QPointF(0, 0);
    // One pass per distinct z. With propias {3, 1} and nulas {2, 0} the points are (0, 0), (0,
    // 0.5), (0.5, 0.5), (0.5, 1) and (1, 1), and auc is 0.75. al1, taken at z = 2 before that
    // value is counted, is (0, 0.5).
    for (qsizetype i = 0; i < todos.size();) {
        const double v = todos[i].first;
        // The point just above the 1 % threshold: every z strictly above it counted.
        if (v == r.umbral1)
            r.al1 = QPointF(double(fp) / n0, double(tp) / n1);
        for (; i < todos.size() && todos[i].first == v; ++i)
            (todos[i].second ? tp : fp) += 1;
        const QPointF p(double(fp) / n0, double(tp) / n1);
        // The trapezium between the previous point and p, so p must not be appended yet. One
        // propia and one nula with equal z make a single step to (1, 1), of area 1 x (1 + 0) / 2 =
        // 0.5.
        r.auc += (p.x() - r.puntos.last().x()) * (p.y() + r.puntos.last().y()) / 2;
        r.puntos << p;
    }
    return r;
}
