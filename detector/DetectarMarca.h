// Detection: compares an original with a marked image of the same size block by
// block against the mark in mtotal.txt, and writes the statistics res.txt and
// the seven dumps of the central block (bloque0e..3e, zig0e, zig1e, mbloquee).
//
// Both images go through the inverse block transform CT x I x C; the estimate
// at each zigzag position is E = (zm - zo) / (Alfa zo), and a block counts as
// detected when q = s / sqrt(s) >= 0.1 with s = sum of M[j] E[j]. So s <= 0 and
// any non-finite s count as not detected.
#pragma once

#include "Zigzag.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr double kAlfa = 0.1;
inline constexpr double kUmbralDeteccion = 0.1;
inline constexpr char kFicheroMarca[] = "mtotal.txt";

using FilaMarca = std::array<double, kTamZigzag>;

// E[j] = (zm[j] - zo[j]) / (Alfa x zo[j]).
void EstimarMarca(const double zo[kTamZigzag], const double zm[kTamZigzag], double e[kTamZigzag]);

// Whether the mark row m is detected in the estimate row e.
bool BloqueDetectado(const double m[kTamZigzag], const double e[kTamZigzag]);

struct Recuento {
    int32_t D = 0;  // blocks in which the mark is detected
    int32_t N = 0;  // blocks in which it is not
};

// Counts detected and not detected blocks over the first R rows of M and E.
Recuento ContarDetecciones(const std::vector<FilaMarca>& M, const std::vector<FilaMarca>& E, size_t R);

struct ResultadoDeteccion {
    bool hecho = false;  // the detection ran and its eight files are in place
    Recuento recuento;
    int32_t R = 0;
    std::string error;  // one line naming the file and the cause when not hecho
};

// Detects the mark of mtotal.txt in the W x H images `original` and `marcada`
// (24-bit rows, bottom-up, both of the original's size) and writes res.txt and
// the dumps into the working folder, all or none. Works one block row at a
// time. Returns hecho, or the error with no file written.
ResultadoDeteccion DetectarMarca(int32_t W, int32_t H, const uint8_t* original, const uint8_t* marcada);
