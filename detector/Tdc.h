// The 8x8 block transform of the luminance. C is the DCT-II matrix
// c(u) cos((2x + 1) u pi / 16), c(0) = 1/sqrt(8), c(u > 0) = 1/2, with every
// entry rounded to four decimals (the rounded values are the ones used, so the
// inverse after the forward transform only approximately restores a block).
#pragma once

#include "Planos.h"

#include <cstddef>

extern const double kMatrizC[8][8];

// Replaces the block of `p` whose top-left sample is (y, x) by C x I x CT.
void AplicarTDC(Plano& p, size_t y, size_t x);

// Replaces the block of `p` whose top-left sample is (y, x) by CT x I x C.
void AplicarITDC(Plano& p, size_t y, size_t x);
