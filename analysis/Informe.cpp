/*
 * Turns measured rows into text: a CSV table for programs and a Spanish summary for a reader. Both
 * outputs pass each detection through Juzgar, which compares its percentage with that of
 * never-inserted marks to get z and a verdict, so table and summary cannot disagree. TextoCsv
 * writes one line per row and shown transform. TextoResumen groups neighbouring rows of equal
 * strength, describes the first row of each group as the marked/original pair, and lists the rest
 * as a table followed by notes. Nothing is kept between calls; the options and picture size come
 * in through Contexto.
 */
#include "Informe.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::string Entero(int64_t v) { return std::to_string(v); }

// The name of an attack with its parameter, as the summary shows it.
std::string Etiqueta(const Ataque& a)
{
    switch (a.tipo) {
    case TipoAtaque::Jpeg:
        return "JPEG calidad " + a.texto;
    case TipoAtaque::JpegSinPerdidas:
        // Point transform 1: the lowest bit of every sample is dropped.
        return "JPEG casi sin pérdidas";
    case TipoAtaque::Jp2:
        return "JPEG 2000 razón " + a.texto;
    case TipoAtaque::Ninguno:
        return "ninguno";
    // The remaining kinds show their plain name followed by the parameter text.
    default:
        return std::string(NombreAtaque(a.tipo)) + " " + a.texto;
    }
}

const char* NombreTransformada(Transformada t) { return t == Transformada::Inversa ? "inversa" : "directa"; }

bool Muestra(const Contexto& c, Transformada t) { return t == Transformada::Inversa ? c.inversa : c.directa; }

// Pads `texto` with blanks on the left (derecha) or right to `ancho` letters.
std::string Columna(const std::string& texto, size_t ancho, bool derecha)
{
    // Counts letters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped. "razón" is 6
    // bytes but 5 letters, so a width of 9 adds 4 blanks; counting bytes would misalign accented
    // columns. Text longer than the width is left whole.
    size_t letras = 0;
    for (const char ch : texto) {
        letras += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
    const std::string relleno(letras < ancho ? ancho - letras : 0, ' ');
    return derecha ? relleno + texto : texto + relleno;
}

// Identical pictures have an infinite PSNR, shown here as a word without a unit; the CSV calls
// Numero directly and keeps "inf".
std::string Decibelios(double v) { return std::isinf(v) ? "infinito" : Numero(v, 2) + " dB"; }

}  // namespace

Juicio Juzgar(const Deteccion& d, double umbralZ)
{
    Juicio j;
    const double p = d.Porcentaje();
    // The usual case. With a percentage of 30, a null mean of 10 and a deviation of 5, z is 4,
    // which a threshold of 4 accepts as present. The branches below handle a deviation of 0, where
    // this division would be meaningless.
    if (d.nulo.desviacion > 0) {
        j.z = (p - d.nulo.media) / d.nulo.desviacion;
    } else if (p == 0 && d.nulo.media == 0) {
        j.veredicto = Veredicto::Indetectable;
        return j;
    } else if (d.nulo.muestreado) {
        // This test must come before the two infinities: equal percentages from a sample of marks
        // do not prove a spread of 0. The early return keeps the default verdict.
        j.z = std::numeric_limits<double>::quiet_NaN();
        return j;
    } else if (p > d.nulo.media) {
        j.z = std::numeric_limits<double>::infinity();
    } else if (p < d.nulo.media) {
        j.z = -std::numeric_limits<double>::infinity();
    } else {
        // Percentage and mean are equal but not 0. Returning here keeps z 0 and the default
        // verdict even for a threshold of 0, which the comparison below would count as present.
        return j;
    }
    // Both limits are inclusive, and an infinite z passes any finite threshold.
    j.veredicto = j.z >= umbralZ    ? Veredicto::MarcaPresente
                  : j.z <= -umbralZ ? Veredicto::PorDebajoDelAzar
                                    : Veredicto::NoDetectada;
    return j;
}

const char* TextoVeredicto(Veredicto v)
{
    switch (v) {
    case Veredicto::MarcaPresente:
        return "marca presente";
    case Veredicto::PorDebajoDelAzar:
        return "por debajo del azar";
    case Veredicto::Indetectable:
        return "indetectable";
    default:
        return "no detectada";
    }
}

double ZMaxima(const Deteccion& d)
{
    if (!(d.nulo.desviacion > 0)) {
        return std::numeric_limits<double>::infinity();
    }
    return (100 - d.nulo.media) / d.nulo.desviacion;
}

std::string Numero(double v, int decimales)
{
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v > 0 ? "inf" : "-inf";
    }
    // The largest finite double has 309 digits before the point; with a sign, the point and the 6
    // decimals used at most here it takes 317 characters, so the buffer holds it.
    char texto[400];
    const auto r = std::to_chars(texto, texto + sizeof texto, v, std::chars_format::fixed, decimales);
    return std::string(texto, r.ptr);
}

double RazonReal(const Fila& f, const Contexto& c)
{
    if (f.bytes < 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Starting with 3.0 makes the whole product a double, so a large W x H cannot overflow 32
    // bits. A 512 x 512 picture in 32768 bytes gives 786432 / 32768 = 24.
    return 3.0 * c.W * c.H / static_cast<double>(f.bytes);
}

std::string TextoCsv(const std::vector<Fila>& filas, const Contexto& c)
{
    // Lote.cpp drops this header up to its first line end and splits the rest at line ends to put
    // its own columns in front. The header must stay a single line, and each row must hold exactly
    // one line end, its last character.
    std::string t = "ataque,parametro,transformada,bytes,psnr,psnr_y,ssim_y,max_dif,detectados,bloques,porcentaje,"
                    "nulo_media,nulo_desv,z,veredicto,registro,alfa,razon_real,transformacion\n";
    for (const Fila& f : filas) {
        const Visibilidad& v = f.medidas.visibilidad;
        // An edit (-1) has no coded size, so both this field and the ratio are left empty rather
        // than written as -1 and nan.
        const std::string bytes = f.bytes < 0 ? "" : Entero(f.bytes);
        const std::string razon = f.bytes < 0 ? "" : Numero(RazonReal(f, c), 6);
        // The last four columns, shared by measured and unmeasured rows so that both end alike.
        const std::string final = std::string(f.registrada ? "registrada" : "sin_registro") + "," + f.alfa + "," +
                                  razon + "," + f.transformacion + "\n";
        for (const Transformada tr : kTransformadas) {
            if (!Muestra(c, tr)) {
                continue;
            }
            const std::string inicio =
                std::string(NombreAtaque(f.ataque.tipo)) + "," + f.ataque.texto + "," + NombreTransformada(tr) + ",";
            const auto& d = f.medidas.De(tr);
            // The row is still written: the ten columns from psnr to z stay empty and the verdict
            // column says why, which keeps the 19 columns in place.
            if (!f.comparable || !d) {
                // Another size, or no block covered: nothing to measure.
                t += inicio + bytes + ",,,,,,,,,,,no comparable," + final;
                continue;
            }
            // Judged afresh from the detection instead of read from the row: Lote.cpp overwrites D
            // with the count of a never-inserted mark and calls this function again.
            const Juicio j = Juzgar(*d, c.umbralZ);
            t += inicio + bytes + "," + Numero(v.psnr, 6) + "," + Numero(v.psnrY, 6) + "," + Numero(v.ssimY, 6) +
                 "," + Entero(v.maxDif) + "," + Entero(d->D) + "," + Entero(d->R) + "," +
                 Numero(d->Porcentaje(), 6) + "," + Numero(d->nulo.media, 6) + "," + Numero(d->nulo.desviacion, 6) +
                 "," + Numero(j.z, 6) + "," + TextoVeredicto(j.veredicto) + "," + final;
        }
    }
    return t;
}

namespace {

// The notes under a detection line: why there is no z, or why no
// percentage could ever reach the threshold.
std::string Notas(const Deteccion& d, const Juicio& j, const Contexto& c, const std::string& sangria)
{
    // Tested first because a NaN z comes with a deviation of 0, for which ZMaxima answers
    // +infinity and the second note would never appear.
    if (std::isnan(j.z)) {
        return sangria + "las " + Entero(c.azar) +
               " marcas al azar dan todas el mismo porcentaje: sin su dispersión no hay z\n";
    }
    // With a mean of 10 and a deviation of 25, full detection gives z = 90 / 25 = 3.6, below a
    // threshold of 4, so the note is added.
    const double zMaxima = ZMaxima(d);
    if (zMaxima < c.umbralZ) {
        return sangria + "con " + Entero(d.R) + " bloques, ni detectándolos todos se llega a z = " +
               Numero(c.umbralZ, 2) + " (como mucho z = " + Numero(zMaxima, 2) +
               "): imagen demasiado pequeña para un veredicto\n";
    }
    return "";
}

std::string ResumenPar(const Fila& par, const Contexto& c)
{
    std::string t;
    const Visibilidad& v = par.medidas.visibilidad;
    t += "¿Se ve la marca? (marcada frente a original)\n";
    t += "  PSNR en color " + Decibelios(v.psnr) + ", en luminancia " + Decibelios(v.psnrY) +
         "; SSIM de la luminancia " + Numero(v.ssimY, 4) + "; diferencia máxima " + Entero(v.maxDif) + "\n";
    if (!c.diferencia.empty()) {
        t += "  Diferencia en " + c.diferencia + ": gris medio es 0, cada diferencia multiplicada por " +
             Numero(c.factorDiferencia, 2) + "\n";
    }
    t += "\n¿Está la marca? Porcentaje de bloques en los que se detecta, frente al de marcas\n"
         "que nunca se insertaron (media y desviación";
    t += c.azar > 0 ? " de " + Entero(c.azar) + " marcas al azar" : std::string(", calculadas de las estimaciones");
    // This sentence restates the two comparisons of Juzgar for the reader; change them together.
    t += ");\nz = (porcentaje - media) / desviación: \"marca presente\" si z >= " + Numero(c.umbralZ, 2) +
         ", \"por debajo\ndel azar\" si z <= " + Numero(-c.umbralZ, 2) +
         " (una marca invertida o la de otra imagen), si no \"no detectada\"\n";
    for (const Transformada tr : kTransformadas) {
        const auto& d = par.medidas.De(tr);
        if (!Muestra(c, tr) || !d) {
            continue;
        }
        const Juicio j = Juzgar(*d, c.umbralZ);
        t += "  " + Columna(tr == Transformada::Inversa ? "inversa (la de desmarca):" : "directa:", 26, false) +
             Numero(d->Porcentaje(), 2) + " % (" + Entero(d->D) + " de " + Entero(d->R) + "); nunca insertadas " +
             Numero(d->nulo.media, 2) + " ± " + Numero(d->nulo.desviacion, 2) + " %; z = " + Numero(j.z, 2) + ": " +
             TextoVeredicto(j.veredicto) + "\n";
        t += Notas(*d, j, c, "    ");
    }
    if (!c.mapa.empty()) {
        t += "  Mapa en " + c.mapa + ": azul detectado, naranja no detectado, gris nunca detectable\n";
    }
    return t;
}

// One line per attacked copy: size, the ratio it really has, PSNR, SSIM,
// then per transform the percentage, the null mean beside it, z and the
// verdict; then the notes on the copies that need one.
std::string ResumenAtaques(const std::vector<const Fila*>& filas, const Contexto& c)
{
    std::string t = "\n¿Resiste la marca? Cada copia atacada o editada frente a la original, tal como\n"
                    "está (sin registro) y devuelta a la rejilla de la original (registrada)\n";
    t += "  " + Columna("ataque", 24, false) + Columna("bytes", 10, true) + Columna("razón", 9, true) +
         Columna("PSNR", 12, true) + Columna("SSIM Y", 8, true);
    for (const Transformada tr : kTransformadas) {
        if (Muestra(c, tr)) {
            // The widths here must match those used for the rows below. The empty 19 letters
            // reserve room for the longest verdict, "por debajo del azar".
            t += "  " + Columna(NombreTransformada(tr), 8, true) + Columna("nulo", 9, true) + Columna("z", 9, true) +
                 "  " + Columna("", 19, false);
        }
    }
    // Stops at the latest at the previous line end, so the string never runs empty.
    while (t.back() == ' ') {
        t.pop_back();
    }
    t += "\n";
    // Notes are gathered apart and appended after the last row, so they do not break up the table.
    std::string notas;
    for (const Fila* pf : filas) {
        const Fila& f = *pf;
        // A JPEG 2000 copy more than 2 % short of its budget did not reach its ratio.
        const int64_t presupuesto = f.ataque.tipo == TipoAtaque::Jp2 ? PresupuestoJp2(c.W, c.H, f.ataque.razon) : 0;
        // The kind must be tested too: for other attacks the budget is 0, and the -1 bytes of an
        // edit would count as short. For a budget of 10000 bytes, a copy under 9800 is short.
        const bool corta = f.ataque.tipo == TipoAtaque::Jp2 && f.bytes < 0.98 * static_cast<double>(presupuesto);
        if (corta && !f.registrada) {
            notas += "  * " + Etiqueta(f.ataque) + ": no llega a su razón (" + Entero(presupuesto) + " bytes); " +
                     (f.entera ? "es la copia sin pérdidas entera, que ocupa menos"
                               : "el codificador no se acerca más con tan pocos bytes") +
                     "\n";
        }
        // A registered row does not repeat its attack, so it only makes sense right after the row
        // of the same copy as it is; the order of `filas` provides that. Its size and ratio are
        // left blank for the same reason.
        const std::string etiqueta = f.registrada ? "  registrada" : Etiqueta(f.ataque);
        const bool conBytes = f.bytes >= 0 && !f.registrada;
        // The ratio ends in an asterisk pointing to the note, or in a blank so that the digits
        // stay aligned.
        t += "  " + Columna(etiqueta, 24, false) + Columna(conBytes ? Entero(f.bytes) : "", 10, true) +
             Columna(conBytes ? Numero(RazonReal(f, c), 2) + (corta ? "*" : " ") : "", 9, true);
        // A copy of the right size may still have no detection for either transform; the text
        // tells that case from a different size.
        const bool medida = f.comparable && (f.medidas.inversa || f.medidas.directa);
        if (!medida) {
            t += "  no comparable" + std::string(f.comparable ? " (ningún bloque cubierto)" : " (otro tamaño)");
        } else {
            t += Columna(Decibelios(f.medidas.visibilidad.psnr), 12, true) +
                 Columna(Numero(f.medidas.visibilidad.ssimY, 4), 8, true);
        }
        for (const Transformada tr : kTransformadas) {
            const auto& d = f.medidas.De(tr);
            if (!medida || !Muestra(c, tr) || !d) {
                continue;
            }
            const Juicio j = Juzgar(*d, c.umbralZ);
            t += "  " + Columna(Numero(d->Porcentaje(), 2) + " %", 8, true) +
                 Columna(Numero(d->nulo.media, 2) + " %", 9, true) + Columna(Numero(j.z, 2), 9, true) + "  " +
                 Columna(TextoVeredicto(j.veredicto), 19, false);
            // No indentation, since the note continues a line that already names the copy and the
            // transform. Notas supplies the line end.
            const std::string nota = Notas(*d, j, c, "");
            if (!nota.empty()) {
                notas += "  " + Etiqueta(f.ataque) + (f.registrada ? " registrada" : "") + ", " +
                         NombreTransformada(tr) + ": " + nota;
            }
        }
        if (f.registrada && !f.transformacion.empty()) {
            t += "  " + f.transformacion;
        }
        while (t.back() == ' ') {
            t.pop_back();
        }
        t += "\n";
    }
    return t + notas;
}

}  // namespace

// Needs at least one row, and the first must have a detection for one of the two transforms, since
// R is read from it unchecked.
std::string TextoResumen(const std::vector<Fila>& filas, const Contexto& c)
{
    const Fila& primera = filas.front();
    const int32_t R = primera.medidas.inversa ? primera.medidas.inversa->R : primera.medidas.directa->R;
    std::string t = "Imagen marcada: " + c.marcada + "\nOriginal:       " + c.original +
                    "\nMarca:          " + c.marca + "\n";
    t += "Tamaño: " + Entero(c.W) + " x " + Entero(c.H) + " (" + Entero(R) + " bloques de 8 x 8)\n";
    // One section per strength, in the order of --alfa.
    for (size_t i = 0; i < filas.size();) {
        // Finds the run [i, fin) of rows with the same strength, compared as text: "0.1", "0.1",
        // "0.2" gives [0, 2) and [2, 3). Rows of one strength must be adjacent, or they would open
        // a second section.
        size_t fin = i;
        while (fin < filas.size() && filas[fin].alfa == filas[i].alfa) {
            ++fin;
        }
        if (!filas[i].alfa.empty()) {
            t += "\n== Marcada en memoria con fuerza alfa " + filas[i].alfa + " ==\n";
        }
        // The first row of each run is taken as the pair without a check, so the caller must put
        // it before its copies.
        t += "\n" + ResumenPar(filas[i], c);
        // Pointers into `filas`, which does not change here, avoid copying the rows and their
        // measurements.
        std::vector<const Fila*> copias;
        for (size_t k = i; k < fin; ++k) {
            if (filas[k].ataque.tipo != TipoAtaque::Ninguno) {
                copias.push_back(&filas[k]);
            }
        }
        if (!copias.empty()) {
            t += ResumenAtaques(copias, c);
        }
        // Row i always matches itself, so fin is past i and the loop advances.
        i = fin;
    }
    return t;
}
