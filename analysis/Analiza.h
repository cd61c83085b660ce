// The run of analiza: reads the three inputs, analyses the pair and every
// attacked copy on both cores, and writes the summary, the CSV and the
// pictures. See README.md for the contract.
//
// Exit status: 0 when everything was done and every file asked for is in
// place; 1 when not (one line naming the file and the cause on `err`, no
// output file replaced); 2 for a bad command line (with the usage text).
#pragma once

#include <cstdio>

inline constexpr int kSalidaHecho = 0;
inline constexpr int kSalidaFallo = 1;
inline constexpr int kSalidaUso = 2;

int EjecutarAnaliza(int argc, char** argv, std::FILE* out, std::FILE* err);
