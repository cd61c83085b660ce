// The command line of analiza:
//
//   analiza [opciones] ORIGINAL MARCADA MARCA
//
// Options are words beginning with "--", with their value in the next word or
// after "=" (--csv F, --csv=F), anywhere among the three names; "--" ends the
// options. A repeated option replaces the earlier value.
#pragma once

#include "Ataques.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The usage text (--help, and after a bad command line).
extern const char kUsoAnaliza[];

struct Argumentos {
    std::string original, marcada, marca;
    bool inversa = true;
    bool directa = true;
    double umbralZ = 4;
    int azar = 0;                 // 0: the null from its formula
    std::vector<Ataque> ataques;  // the --jpeg list, the --jp2 list, then the edits family by family
    // The strengths of --alfa, each with its text as given; none: the marked file as given.
    std::vector<std::pair<double, std::string>> alfas;
    std::string csv, diferencia, mapa;  // "" when not asked for
    std::string bloques;  // every copy's block states (Bloques.h), "" when not asked for
    bool progreso = false;
    bool ayuda = false;
    // A set of pictures (Lote.h): analiza --lote ENTRADA --salida CSV, or the
    // parts of one merged: analiza --unir PARTE.csv... --salida CSV.
    std::string lote;               // ENTRADA, "" when not a set
    bool unir = false;
    std::vector<std::string> partes;  // --unir: the parts' CSVs
    std::string salida, resumen;    // the set's CSV and its summary as CSV ("" when not asked for)
    uint32_t semillaBase = 0;
    int nulas = 10;                 // marks never inserted, per picture
    bool continuar = false;
    bool enPartes = false;          // --parte K/N given
    int parte = 1, dePartes = 1;
    std::string error;  // why the command line is refused; "" when it is good
};

Argumentos LeerArgumentos(int argc, char** argv);
