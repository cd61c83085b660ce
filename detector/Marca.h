// The run of marca, started in the working folder as
//
//   marca [--semilla N] [--alfa A] PATH...
//
// The rest of the command line, joined with single blanks, is the path of the
// 24-bit bitmap to mark, so a path with blanks works whether it arrives quoted
// or bare. The mark's seed is N, or else the calendar time in seconds; its
// strength A (0 < A <= 1), or else Alfa, 0.1. Writes,
// replacing older files all together: out.bmp (the marked image, the input's
// size), mtotal.txt, bloque0i..3i.txt, zig0i.txt, zig1i.txt, mbloquei.txt and
// param.txt.
//
// Exit status: 0 after a complete marking; 1 when the input cannot be read or
// an output cannot be written (one line naming the file and the cause on
// standard error, no output replaced); 2 for a command line without a path or
// with a bad seed or strength.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

inline constexpr int kSalidaMarcado = 0;
inline constexpr int kSalidaFalloMarca = 1;
inline constexpr int kSalidaUsoMarca = 2;

struct ArgumentosMarca {
    std::optional<uint32_t> semilla;
    std::optional<double> alfa;  // the strength; Alfa (0.1) when not given
    std::string ruta;
    std::string error;  // a refused command line
};

// Reads marca's command line.
ArgumentosMarca LeerArgumentosMarca(int argc, char** argv);

// The whole run. Returns the exit status.
int EjecutarMarca(int argc, char** argv, std::FILE* err);
