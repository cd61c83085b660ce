// The parts of a set merged: analiza --unir PARTE.csv... --salida TODO.csv.
//
// The parts must be the CSVs of one run's --parte P/N, each once, all N of
// them, each complete: the same first line (the run's options and pictures),
// one part line each. They are merged in the set's order (picture I from part
// ((I - 1) mod N) + 1) into a CSV byte-identical to that of one run over the
// whole set, and summarised as that run would be.
//
// Exit status: 2 when the files named are not exactly the parts of one run (a
// part missing, repeated, of another run, or a file that is no part), naming
// the parts or files; 1 when a part cannot be read or is incomplete, or when
// the set has pictures left out (as the run would end); 0 otherwise.
#pragma once

#include "Argumentos.h"

#include <cstdio>

int EjecutarUnir(const Argumentos& a, std::FILE* out, std::FILE* err);
