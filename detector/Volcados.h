// The text layouts of the number files. Every line ends with CR LF on every
// platform; every number is in the form of Numeros.h and followed by one blank,
// also the last one of a line.
//
//   block dump   8 lines, line i = row i of the 8x8 block, columns 0 to 7
//   vector dump  values 0-4, 5-9, 10-14, 15-19 on four lines, then 20 and 21
//                with no line end after them
//   mark file    one line of 22 values per block, in block order
//   param.txt    H W PH PW CY CX separated by single blanks, no line end
//   res.txt      the detection statistics, see TextoResultado
#pragma once

#include "Geometria.h"
#include "Planos.h"
#include "Zigzag.h"

#include <cstdint>
#include <string>

// The block dump of the block of `p` at (y, x).
std::string VolcarBloque(const Plano& p, size_t y, size_t x);

// The vector dump of 22 values.
std::string VolcarVector(const double v[kTamZigzag]);

// Appends one mark-file line of 22 values.
void AnadirFilaMarca(std::string& texto, const double m[kTamZigzag]);

// The content of res.txt for D blocks detected and N not detected out of R.
std::string TextoResultado(int32_t D, int32_t N, int32_t R);

// The content of param.txt.
std::string TextoParametros(const Geometria& g);
