// What analiza tells: the verdict of a detection, the CSV table and the
// summary for a student, with numbers written with a point as the decimal
// separator whatever the locale.
#pragma once

#include "Analisis.h"
#include "Ataques.h"

#include <string>
#include <vector>

enum class Veredicto { MarcaPresente, NoConcluyente, SinMarca };

struct Juicio {
    double z = 0;
    Veredicto veredicto = Veredicto::NoConcluyente;
};

// z = (percentage - null mean) / null deviation, and the verdict: marca
// presente when z >= umbralZ, no concluyente otherwise. A null deviation of 0
// gives z 0 when the percentage equals the null mean (sin marca when both are
// 0), and +infinity or -infinity when it lies above or below it.
Juicio Juzgar(const Deteccion& d, double umbralZ);

// "marca presente", "no concluyente", "sin marca".
const char* TextoVeredicto(Veredicto v);

// v with `decimales` digits after the point; "inf", "-inf", "nan" when not finite.
std::string Numero(double v, int decimales);

// One analysed copy: the pair (attack ninguno) or an attacked copy.
struct Fila {
    Ataque ataque;
    int64_t bytes = 0;  // the coded copy; for the pair, the marked file as stored
    Medidas medidas;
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

// The CSV: a header line, then one line per copy and transform shown.
std::string TextoCsv(const std::vector<Fila>& filas, const Contexto& c);

// The summary on standard output.
std::string TextoResumen(const std::vector<Fila>& filas, const Contexto& c);
