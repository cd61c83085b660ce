// What analiza tells: the verdict of a detection, the CSV table and the
// summary for a student, with numbers written with a point as the decimal
// separator whatever the locale.
#pragma once

#include "Analisis.h"
#include "Ataques.h"

#include <string>
#include <vector>

enum class Veredicto { MarcaPresente, NoDetectada, PorDebajoDelAzar, Indetectable };

struct Juicio {
    double z = 0;
    Veredicto veredicto = Veredicto::NoDetectada;
};

// z = (percentage - null mean) / null deviation, and the verdict: marca
// presente when z >= umbralZ, por debajo del azar when z <= -umbralZ (an
// inverted mark, or the mark of another picture), no detectada otherwise.
// A null deviation of 0 from the formula (every block detected by every mark
// or by none) gives z 0 when the percentage equals the null mean (indetectable
// when both are 0: no block can carry a mark), and +infinity or -infinity when
// it lies above or below it. A deviation of 0 sampled from random marks says
// nothing of the spread: z is NaN and the verdict no detectada (indetectable,
// z 0, when the percentage and the mean are 0).
Juicio Juzgar(const Deteccion& d, double umbralZ);

// "marca presente", "no detectada", "por debajo del azar", "indetectable".
const char* TextoVeredicto(Veredicto v);

// The highest z a copy could reach, every block detected: (100 - mean) /
// deviation; +infinity when the deviation is 0. Below the threshold, the
// picture has too few blocks for any verdict.
double ZMaxima(const Deteccion& d);

// v with `decimales` digits after the point; "inf", "-inf", "nan" when not finite.
std::string Numero(double v, int decimales);

// One analysed copy, as it is or registered: the pair (attack ninguno), a
// compressed copy or an edited one.
struct Fila {
    Ataque ataque;
    int64_t bytes = 0;  // the coded copy; for the pair, the marked file as stored; -1 for an edit
    Medidas medidas;
    bool entera = false;  // JPEG 2000: the whole lossless stream, smaller than its budget
    bool registrada = false;   // registered onto the original's grid (registro registrada)
    bool comparable = true;    // false: a copy of another size, not registered (no numbers)
    std::string alfa;          // the strength as given to --alfa, "" for the marked file
    std::string transformacion;  // registered rows: the transform found
};

struct Contexto {
    std::string original, marcada, marca;
    int32_t W = 0, H = 0;
    bool inversa = true, directa = true;  // the transforms to show
    double umbralZ = 4;
    int azar = 0;
    std::string diferencia, mapa;  // pictures written, "" when not asked for
    double factorDiferencia = 1;
};

// The raw size of the picture (3 W H bytes, 24 bits a pixel) over the copy's
// bytes: the compression ratio the copy really has (NaN for an edit).
double RazonReal(const Fila& f, const Contexto& c);

// The CSV: a header line, then one line per copy, registration and transform shown.
std::string TextoCsv(const std::vector<Fila>& filas, const Contexto& c);

// The summary on standard output.
std::string TextoResumen(const std::vector<Fila>& filas, const Contexto& c);
