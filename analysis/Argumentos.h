// The command line of analiza:
//
//   analiza [opciones] ORIGINAL MARCADA MARCA
//
// Options are words beginning with "--", with their value in the next word or
// after "=" (--csv F, --csv=F), anywhere among the three names; "--" ends the
// options. A repeated option replaces the earlier value.
#pragma once

#include "Ataques.h"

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
    bool progreso = false;
    bool ayuda = false;
    std::string error;  // why the command line is refused; "" when it is good
};

Argumentos LeerArgumentos(int argc, char** argv);
