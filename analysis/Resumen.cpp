/*
 * Reads a set's CSV back block by block, gathers its z values into groups and turns each group
 * into one table line and one CSV row. Resumir drives it: LectorLote yields one picture at a time,
 * each row joins the group of its five key fields, and the statistics are worked out only once the
 * count of pictures proves complete. Values of nan are kept in the groups for the rates and taken
 * out before Auc and Umbral1, which cannot handle them. EscribirResumen then takes the finished
 * texts to standard output and to the optional file.
 */
#include "Resumen.h"

#include "Analiza.h"
#include "Ataques.h"
#include "Informe.h"
#include "output_file.h"
#include "LoteCsv.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// The columns of a set's row.
enum Columna : size_t {
    // Positions count from 0. Resumir compares a row's size with kColumnas before it indexes by
    // any of these, so a change of the row's layout must change both.
    kColMarca = 1, kColAtaque = 2, kColParametro = 3, kColTransformada = 4, kColZ = 15, kColRegistro = 17, kColAlfa = 18,
    kColumnas = 21
};

// One line of the summary. The five texts are its key, and the z lists may hold nan and infinities
// just as LeerZ returned them.
struct Grupo {
    std::string alfa, ataque, parametro, transformada, registro;
    std::vector<double> propias, nulas;  // z
    size_t sinMedida = 0;  // own marks of copies not measured
};

// Resumir handles an empty field before calling this; here it would read as 0, a valid z, instead
// of as not measured.
double LeerZ(const std::string& texto)
{
    if (texto == "inf") {
        return HUGE_VAL;
    }
    if (texto == "-inf") {
        return -HUGE_VAL;
    }
    if (texto == "nan") {
        return std::nan("");
    }
    return std::strtod(texto.c_str(), nullptr);
}

// A nan compares false either way, so it is never counted here though it stays in the caller's
// denominator. The rates use >=, the 1 % figure uses a strict >.
size_t Encima(const std::vector<double>& z, double umbral, bool estricto)
{
    return static_cast<size_t>(std::count_if(z.begin(), z.end(), [&](double v) {
        return estricto ? v > umbral : v >= umbral;
    }));
}

// Must run before Auc and Umbral1: nan breaks the ordering std::sort needs, and as nan is not
// equal to itself the tie loop in Auc would never advance.
std::vector<double> SinNan(const std::vector<double>& z)
{
    std::vector<double> r;
    std::copy_if(z.begin(), z.end(), std::back_inserter(r), [](double v) { return !std::isnan(v); });
    return r;
}

// P(own > never inserted) + P(equal) / 2, from the ranks of both together.
double Auc(const std::vector<double>& propias, const std::vector<double>& nulas)
{
    if (propias.empty() || nulas.empty()) {
        return std::nan("");
    }
    std::vector<std::pair<double, bool>> todos;
    for (const double v : propias) {
        todos.emplace_back(v, true);
    }
    for (const double v : nulas) {
        todos.emplace_back(v, false);
    }
    std::sort(todos.begin(), todos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double rangos = 0;  // twice the summed ranks of the own marks, ties sharing their mean rank
    // Each pass takes one run of equal z, at ranks i + 1 to j, whose mean is (i + 1 + j) / 2;
    // adding the sum undivided keeps it whole. With own {3} and never inserted {1, 3}, the run of
    // 3s has i = 1, j = 3 and adds 5, so the rank sum is 2.5 and the result (2.5 - 1) / 2 = 0.75.
    for (size_t i = 0; i < todos.size();) {
        size_t j = i;
        size_t propiasAqui = 0;
        while (j < todos.size() && todos[j].first == todos[i].first) {
            propiasAqui += todos[j].second ? 1 : 0;
            ++j;
        }
        rangos += static_cast<double>(propiasAqui) * static_cast<double>(i + 1 + j);
        i = j;
    }
    const double n1 = static_cast<double>(propias.size()), n0 = static_cast<double>(nulas.size());
    // n1 (n1 + 1) / 2 is the rank sum the own marks would have if all lay lowest, so the result
    // runs from 0 (all below) to 1 (all above).
    return (rangos / 2 - n1 * (n1 + 1) / 2) / (n1 * n0);
}

// The threshold that at most 1 % of the never-inserted z lie above.
double Umbral1(std::vector<double> nulas)
{
    if (nulas.empty()) {
        return std::nan("");
    }
    // Highest first, so the index taken is also the most values that can lie strictly above the
    // result: 250 values give index 2, and 2 of 250 is 0.8 %. Ties at the threshold only lower
    // that count.
    std::sort(nulas.begin(), nulas.end(), std::greater<>());
    return nulas[nulas.size() / 100];
}

// An empty field stands for a rate without trials, which also avoids dividing by 0.
std::string Fraccion(size_t x, size_t n) { return n == 0 ? "" : Numero(static_cast<double>(x) / n, 6); }

std::string Opcional(double v) { return std::isnan(v) ? "" : Numero(v, 6); }

std::string Porcentaje(size_t x, size_t n)
{
    if (n == 0) {
        return "-";
    }
    const Intervalo i = Wilson(x, n);
    return Numero(100.0 * x / n, 1) + " % [" + Numero(100 * i.inf, 1) + ", " + Numero(100 * i.sup, 1) + "]";
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), since the headings carry
// accents: "imágenes" is 9 bytes but 8 letters, so a width of 9 adds one blank. Text longer than
// the width is kept whole and pushes the line out.
std::string Relleno(const std::string& texto, size_t ancho, bool derecha)
{
    size_t letras = 0;
    for (const char ch : texto) {
        letras += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
    const std::string blancos(letras < ancho ? ancho - letras : 0, ' ');
    return derecha ? blancos + texto : texto + blancos;
}

}  // namespace

// Unlike p plus or minus an error, this stays useful at the extremes: 0 of 10 gives centre and
// half width both 0.139, hence the interval 0 to 0.278. No trials give nan at both ends, which
// Opcional turns into empty fields.
Intervalo Wilson(size_t x, size_t n)
{
    if (n == 0) {
        return {std::nan(""), std::nan("")};
    }
    constexpr double z = 1.959963984540054;  // the normal's 97.5 % point
    const double N = static_cast<double>(n), p = static_cast<double>(x) / N;
    const double d = 1 + z * z / N;
    const double centro = (p + z * z / (2 * N)) / d;
    const double medio = z / d * std::sqrt(p * (1 - p) / N + z * z / (4 * N * N));
    // The formula stays within 0 and 1 but for rounding, which these bounds absorb.
    return {std::max(0.0, centro - medio), std::min(1.0, centro + medio)};
}

// Every failure returns before `resumen` is touched, so the caller's summary is either complete or
// as it was.
bool Resumir(const std::string& ruta, ResumenLote* resumen, std::string* error)
{
    LectorLote lector;
    if (!lector.Abrir(ruta)) {
        *error = lector.Error();
        return false;
    }
    // The threshold comes from the options stored in the CSV itself, so a merged set is judged by
    // the value its run used.
    const double umbral = std::strtod(ValorOpcion(lector.Opciones(), "umbral-z").c_str(), nullptr);
    std::vector<Grupo> grupos;
    // Holds positions in `grupos`, not pointers, because the vector moves its elements as it
    // grows.
    std::map<std::string, size_t> indices;
    std::vector<std::string> omitidas;
    size_t imagenes = 0;
    Bloque bloque;
    for (;;) {
        const LectorLote::Resultado r = lector.Siguiente(&bloque);
        if (r == LectorLote::Resultado::Fin) {
            break;
        }
        if (r == LectorLote::Resultado::Incompleto) {
            *error = lector.Error();
            return false;
        }
        // Pictures left out count too: they have a block of their own, and the completeness check
        // below expects them.
        ++imagenes;
        if (bloque.omitida) {
            omitidas.push_back(bloque.causa);
            continue;
        }
        for (const std::string& fila : bloque.filas) {
            const std::vector<std::string> c = CamposCsv(fila);
            if (c.size() != kColumnas) {
                *error = ruta + ": imagen " + std::to_string(bloque.indice) + ": una fila de " +
                         std::to_string(c.size()) + " columnas";
                return false;
            }
            // The separator keeps neighbouring fields from running together, so "a" with "bc" and
            // "ab" with "c" make different keys.
            const std::string clave =
                c[kColAlfa] + "\n" + c[kColAtaque] + "\n" + c[kColParametro] + "\n" + c[kColTransformada] + "\n" + c[kColRegistro];
            // A new key is given the position its group is about to take; for a known one emplace
            // changes nothing and returns the stored position.
            auto [it, nuevo] = indices.emplace(clave, grupos.size());
            if (nuevo) {
                grupos.push_back({c[kColAlfa], c[kColAtaque], c[kColParametro], c[kColTransformada], c[kColRegistro], {}, {}, 0});
            }
            Grupo& g = grupos[it->second];
            const bool propia = c[kColMarca] == "propia";
            // Only own marks are tallied as not measured, so a copy counts once and not again for
            // each never-inserted mark.
            if (c[kColZ].empty()) {
                g.sinMedida += propia ? 1 : 0;
            } else {
                (propia ? g.propias : g.nulas).push_back(LeerZ(c[kColZ]));
            }
        }
    }
    // A part holds the pictures P, P + N, ... of the set.
    const size_t M = lector.Total(), N = static_cast<size_t>(lector.DePartes()), P = static_cast<size_t>(lector.Parte());
    // N is 0 for a set written whole. Part 2 of 3 of a set of 10 holds pictures 2, 5 and 8: (10 -
    // 2) / 3 + 1 = 3. A part numbered above M holds none, and testing that first keeps the
    // unsigned M - P from wrapping.
    const size_t esperadas = N == 0 ? M : (P > M ? 0 : (M - P) / N + 1);
    if (imagenes != esperadas) {
        *error = ruta + ": tiene " + std::to_string(imagenes) + " de sus " + std::to_string(esperadas) + " imágenes";
        return false;
    }

    resumen->total = imagenes;
    resumen->omitidas = omitidas.size();
    std::string& t = resumen->texto;
    t = "Lote: " + std::to_string(imagenes) + " imágenes, " + std::to_string(imagenes - omitidas.size()) +
        " analizadas, " + std::to_string(omitidas.size()) + " omitidas; en cada copia la marca propia y " +
        ValorOpcion(lector.Opciones(), "nulas") + " que nunca se insertaron\n";
    for (const std::string& o : omitidas) {
        t += "  omitida: " + o + "\n";
    }
    t += "\nDetección: marcas propias con z >= " + Numero(umbral, 2) +
         "; falsa alarma: marcas nunca insertadas con z >= " + Numero(umbral, 2) +
         "; [intervalo de Wilson al 95 %];\nAUC de z, propias frente a nunca insertadas; al 1 %: detección con el "
         "umbral que solo supera\nun 1 % de las nunca insertadas (el umbral entre paréntesis)\n";
    t += "  " + Relleno("alfa", 6, false) + Relleno("ataque", 22, false) + Relleno("transformada", 13, false) +
         Relleno("registro", 13, false) + Relleno("imágenes", 9, true) + Relleno("detección", 25, true) +
         Relleno("nulas", 7, true) + Relleno("falsa alarma", 25, true) + Relleno("AUC", 8, true) + "  al 1 %\n";
    std::string& csv = resumen->csv;
    csv = "alfa,ataque,parametro,transformada,registro,imagenes,detectadas,deteccion,deteccion_inf,deteccion_sup,"
          "marcas_nulas,falsas_alarmas,falsa_alarma,falsa_alarma_inf,falsa_alarma_sup,auc,umbral_1,deteccion_1,"
          "sin_medida\n";
    for (const Grupo& g : grupos) {
        const size_t n1 = g.propias.size(), n0 = g.nulas.size();
        // The unfiltered lists, so that a nan counts as a trial that did not reach the threshold.
        const size_t detectadas = Encima(g.propias, umbral, false), falsas = Encima(g.nulas, umbral, false);
        const std::vector<double> propias = SinNan(g.propias), nulas = SinNan(g.nulas);
        const double auc = Auc(propias, nulas);
        const double umbral1 = Umbral1(nulas);
        // The 1 % figure needs values on both sides: never-inserted ones to set the threshold, own
        // ones to measure against it.
        const bool hay1 = !std::isnan(umbral1) && !propias.empty();
        const size_t al1 = hay1 ? Encima(propias, umbral1, true) : 0;
        const Intervalo d = Wilson(detectadas, n1), f = Wilson(falsas, n0);
        csv += CampoCsv(g.alfa) + "," + g.ataque + "," + g.parametro + "," + g.transformada + "," + g.registro + "," +
               std::to_string(n1) + "," + std::to_string(detectadas) + "," + Fraccion(detectadas, n1) + "," +
               Opcional(d.inf) + "," + Opcional(d.sup) + "," + std::to_string(n0) + "," + std::to_string(falsas) +
               "," + Fraccion(falsas, n0) + "," + Opcional(f.inf) + "," + Opcional(f.sup) + "," + Opcional(auc) +
               "," + Opcional(umbral1) + "," + (hay1 ? Fraccion(al1, propias.size()) : "") + "," +
               std::to_string(g.sinMedida) + "\n";
        const std::string ataque = g.ataque + (g.parametro.empty() ? "" : " " + g.parametro);
        std::string linea = "  " + Relleno(g.alfa, 6, false) + Relleno(ataque, 22, false) +
                            Relleno(g.transformada, 13, false) + Relleno(g.registro, 13, false) +
                            Relleno(std::to_string(n1), 9, true);
        // Without a measured own mark the table shows only how many went unmeasured; the CSV row
        // above still carries the group's other figures.
        if (n1 == 0) {
            linea += "  no comparable (" + std::to_string(g.sinMedida) + ")";
        } else {
            linea += Relleno(Porcentaje(detectadas, n1), 25, true) + Relleno(std::to_string(n0), 7, true) +
                     Relleno(Porcentaje(falsas, n0), 25, true) +
                     Relleno(std::isnan(auc) ? "-" : Numero(auc, 4), 8, true) + "  " +
                     (hay1 ? Numero(100.0 * al1 / propias.size(), 1) + " % (z > " + Numero(umbral1, 2) + ")" : "-");
        }
        t += linea + "\n";
    }
    return true;
}

// The CSV is opened before the text is printed and committed after it, so an unwritable path
// prints no summary and a failed standard output leaves the CSV uncommitted.
int EscribirResumen(const std::string& rutaCsv, const ResumenLote& resumen, std::FILE* out, std::FILE* err)
{
    std::string error;
    OutputFile csv;
    if (!rutaCsv.empty()) {
        if (!csv.open(rutaCsv.c_str())) {
            error = rutaCsv + ": no se puede escribir: " + std::strerror(errno);
        } else {
            std::fwrite(resumen.csv.data(), 1, resumen.csv.size(), csv.stream());
        }
    }
    if (error.empty()) {
        // Cleared so that an old error is not reported as the cause; EIO stands in when the
        // failure sets none.
        errno = 0;
        const bool escrito = std::fwrite(resumen.texto.data(), 1, resumen.texto.size(), out) == resumen.texto.size();
        // The flush brings out errors that buffering would hide until exit, after the status had
        // been chosen.
        if (std::fflush(out) != 0 || !escrito || std::ferror(out)) {
            error = std::string("salida estándar: no se puede escribir: ") + std::strerror(errno != 0 ? errno : EIO);
        }
    }
    if (error.empty() && !rutaCsv.empty() && !csv.commit()) {
        error = rutaCsv + ": no se puede escribir: " + std::strerror(errno);
    }
    if (!error.empty()) {
        EscribirLinea(err, "analiza: " + error);
        return kSalidaFallo;
    }
    // Pictures left out make the status a failure even when everything was written.
    return resumen.omitidas > 0 ? kSalidaFallo : kSalidaHecho;
}
