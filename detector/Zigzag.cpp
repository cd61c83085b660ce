/*
 * Gathers and scatters a block's samples through the same kZigzag table, so z[j] goes back to the
 * position it was read from.
 */
#include "Zigzag.h"

void ExtraerZigzag(const Plano& p, size_t y, size_t x, double z[kTamZigzag])
{
    for (int j = 0; j < kTamZigzag; ++j) {
        z[j] = p.En(y + kZigzag[j].fila, x + kZigzag[j].columna);
    }
}

void ReintegrarZigzag(Plano& p, size_t y, size_t x, const double z[kTamZigzag])
{
    for (int j = 0; j < kTamZigzag; ++j) {
        p.En(y + kZigzag[j].fila, x + kZigzag[j].columna) = z[j];
    }
}
