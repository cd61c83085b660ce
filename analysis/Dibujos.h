// The two pictures of the pair, as 24-bit images of the original's size.
//
//   difference  MARCADA - ORIGINAL per channel: 128 + round(d x factor), with
//               factor = 127 / (largest |d|), so mid grey is 0 and the largest
//               difference reaches 1 or 255; factor 1 (all grey) for identical images.
//   map         each 8 x 8 block by the inverse-transform detection of the pair:
//               blue (0, 114, 178) detected, orange (230, 159, 0) not detected,
//               grey (128, 128, 128) never detectable (a zero among the
//               original's 22 coefficients), colours told apart with any colour
//               vision, mixed half and half with
//               the original so the picture shows through: (original + colour) / 2.
#pragma once

#include "Analisis.h"
#include "Entradas.h"

#include <vector>

// The difference picture of `marcada` (24-bit rows, bottom-up, of the
// original's size) and the factor it used.
Imagen DibujoDiferencia(const Referencia& ref, const uint8_t* marcada, double* factor);

// The map of the block states (one per block, in block order).
Imagen DibujoMapa(const Referencia& ref, const std::vector<EstadoBloque>& estados);
