// The text form of numbers in every number file: what the C "%lf" conversion
// writes in the C locale (fixed point, six decimals, correctly rounded, ties to
// even, "-0.000000" for negative values that round to zero), and reading back
// exactly what strtod reads.
//
// Non-finite values, which the detection produces where the original's
// coefficient is 0, are written in one fixed form on every platform: "inf",
// "-inf", and "nan" for every NaN whatever its sign or payload. strtod reads all
// three back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest text EscribirNumero writes (-DBL_MAX has 309 integer digits).
inline constexpr size_t kMaxTextoNumero = 320;

// Writes v in "%lf" form into `destino` (room for kMaxTextoNumero chars, no
// terminating zero). Returns the number of characters written.
size_t EscribirNumero(double v, char* destino);

// Appends v in "%lf" form followed by one blank.
void AnadirNumero(std::string& texto, double v);

// White space between numbers, and between the words of a command line: blank,
// tab, line feed, vertical tab, form feed, carriage return.
inline bool EsBlanco(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads a whole token (no white space) as strtod would. Returns true and sets
// *v when every character of the token belongs to the number; false otherwise.
bool LeerNumero(std::string_view token, double* v);
